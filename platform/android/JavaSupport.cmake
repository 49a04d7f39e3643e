# JNI headers and the JVM of the same JDK as javac (the headless JDK has
# no AWT, and a second JDK may sit beside it). Included by every folder
# that needs them; defines qn_jni (headers), qn_jvm (the JVM library) and
# QN_JAVAC.
if(NOT TARGET qn_jni)
  find_package(Java 17 COMPONENTS Development REQUIRED)
  if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    get_filename_component(_qn_javac "${Java_JAVAC_EXECUTABLE}" REALPATH)
    get_filename_component(_qn_java_bin "${_qn_javac}" DIRECTORY)
    get_filename_component(JAVA_HOME "${_qn_java_bin}" DIRECTORY)
  endif()
  find_package(JNI COMPONENTS JVM REQUIRED)
  add_library(qn_jni INTERFACE)
  target_include_directories(qn_jni SYSTEM INTERFACE ${JNI_INCLUDE_DIRS})
  add_library(qn_jvm INTERFACE)
  target_link_libraries(qn_jvm INTERFACE ${JAVA_JVM_LIBRARY})
  set(QN_JAVAC "${Java_JAVAC_EXECUTABLE}" CACHE INTERNAL "javac of the JDK in use")
endif()
