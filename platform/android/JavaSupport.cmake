# JNI headers and the JVM of the same JDK as javac (the headless JDK has
# no AWT, and a second JDK may sit beside it). Included by every folder
# that needs them; defines qn_jni (headers), qn_jvm (the JVM library, the
# 32-bit one in the 32-bit build) and QN_JAVAC.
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
  if(QN_M32)
    # The 32-bit build runs the JVM of the same release for 32 bits (the
    # JDK's headers serve both word sizes).
    get_filename_component(_qn_java_home "${JAVA_JVM_LIBRARY}/../../.." REALPATH)
    string(REPLACE "-amd64" "-i386" _qn_java_home32 "${_qn_java_home}")
    find_library(QN_JVM32_LIBRARY jvm PATHS ${_qn_java_home32}/lib/server NO_DEFAULT_PATH)
    if(NOT QN_JVM32_LIBRARY)
      message(FATAL_ERROR "no 32-bit JVM beside ${_qn_java_home} (make setup installs it)")
    endif()
    target_link_libraries(qn_jvm INTERFACE ${QN_JVM32_LIBRARY})
    # Its library names a symbol of its own that only its launcher's
    # run-time loading lets pass; the linker would refuse the program.
    target_link_options(qn_jvm INTERFACE -Wl,--allow-shlib-undefined)
  else()
    target_link_libraries(qn_jvm INTERFACE ${JAVA_JVM_LIBRARY})
  endif()
  set(QN_JAVAC "${Java_JAVAC_EXECUTABLE}" CACHE INTERNAL "javac of the JDK in use")
endif()
