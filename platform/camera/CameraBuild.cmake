# Where the camera console's device side builds. Its records are the
# phone's 32-bit layouts, so it builds where pointers are 32 bits:
# - QN_CAMERA_STANDINS: the 32-bit build here (native-m32), with the fake
#   camera driver and the stand-in camera library;
# - the phone check (QN_PHONE_BUILD) compiles it for 32 bits on this host.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT QN_PHONE_BUILD AND NOT QN_TARGET_WINDOWS)
  set(QN_CAMERA_STANDINS ON)
else()
  set(QN_CAMERA_STANDINS OFF)
endif()

# The phone check on a 64-bit host: compile the target with the phone's
# word size (compile only; nothing of it is linked).
function(qn_camera_phone_word_size target)
  if(QN_PHONE_BUILD AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_compile_options(${target} PRIVATE -m32)
  endif()
endfunction()
