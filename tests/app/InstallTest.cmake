# cmake -DBUILD=<build dir> -DPREFIX=<scratch prefix> -P InstallTest.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()
foreach(file
    bin/tavelia bin/tavelia-cli
    share/tavelia/Sourse2.r5r share/tavelia/Sourse3.r5r share/tavelia/TAVELIHP.chm share/tavelia/examples/schmidt.nrd
    share/applications/tavelia.desktop share/mime/packages/tavelia.xml
    share/icons/hicolor/16x16/apps/tavelia.png share/icons/hicolor/48x48/apps/tavelia.png
    share/icons/hicolor/256x256/apps/tavelia.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/tavelia.desktop desktop)
file(READ ${PREFIX}/share/mime/packages/tavelia.xml mime)
string(REGEX MATCH "MimeType=([^;\n]+)" found "${desktop}")
if(NOT mime MATCHES "type=\"${CMAKE_MATCH_1}\"")
  message(FATAL_ERROR "the desktop entry's MIME type ${CMAKE_MATCH_1} is not the one installed")
endif()
if(NOT desktop MATCHES "Exec=tavelia %f" OR NOT desktop MATCHES "Icon=tavelia")
  message(FATAL_ERROR "the desktop entry does not start tavelia with the file and its icon")
endif()
execute_process(COMMAND ${PREFIX}/bin/tavelia-cli check ${PREFIX}/share/tavelia/examples/schmidt.nrd
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed example does not pass: ${out}${err}")
endif()
# pdf finds its module in the installed library folder.
execute_process(COMMAND ${PREFIX}/bin/tavelia-cli pdf ${PREFIX}/share/tavelia/examples/schmidt.nrd ${PREFIX}/form.pdf
                        --today 15.06.2004
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/form.pdf)
  message(FATAL_ERROR "the installed tool writes no PDF: ${out}${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
