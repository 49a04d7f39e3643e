# qn_add_subdirs(): adds every immediate subfolder that has a CMakeLists.txt,
# so a new component needs no edit of its parent.
macro(qn_add_subdirs)
  file(GLOB _qn_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qn_children)
  foreach(_qn_child ${_qn_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_qn_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_qn_child}/CMakeLists.txt)
      add_subdirectory(${_qn_child})
    endif()
  endforeach()
endmacro()
