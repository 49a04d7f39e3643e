# Warnings on everywhere; errors when QN_WERROR is set (the presets set it).
add_compile_options(-Wall -Wextra)
if(QN_WERROR)
  add_compile_options(-Werror)
endif()

if(QN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(WIN32)
  # Static runtime: no MinGW DLLs beside an exe.
  add_link_options(-static -static-libgcc -static-libstdc++)
  include(${CMAKE_CURRENT_LIST_DIR}/XpTickCount.cmake)
endif()
