# Every Windows exe takes GetTickCount64 from platform/xpcompat instead of
# kernel32, so that the static posix-thread runtime imports nothing that
# Windows XP and Server 2003 lack. The symbol is made undefined from the
# start of the link, so our library (on every target's link line, before the
# system's libraries) is the one that defines it.
add_library(qn_xp_tickcount STATIC ${CMAKE_CURRENT_LIST_DIR}/../platform/xpcompat/TickCount64.c)
target_include_directories(qn_xp_tickcount PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../platform/xpcompat)
link_libraries(qn_xp_tickcount)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--undefined=__imp_GetTickCount64)
else()
  add_link_options(-Wl,--undefined=__imp__GetTickCount64@0)
endif()
