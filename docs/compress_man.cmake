# Turns Doxygen's manual pages into what Debian installs: every page compressed
# (gzip -9n, no time stamp), and a page that only points at another (".so man3/x")
# replaced by a symbolic link to that page.
#   cmake -DIN=<man3 dir from Doxygen> -DOUT=<dir to fill> -P compress_man.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB pages RELATIVE ${IN} ${IN}/*)
foreach(page ${pages})
  file(READ ${IN}/${page} text)
  if(text MATCHES "^\\.so man3/([^\n]+)\n?$")
    file(CREATE_LINK ${CMAKE_MATCH_1}.gz ${OUT}/${page}.gz SYMBOLIC)
  else()
    execute_process(COMMAND gzip -9nc ${IN}/${page} OUTPUT_FILE ${OUT}/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
