# cmake --install: the two programs, their data in share/tavelia (found from
# bin/ by the program itself), and what a desktop needs to open *.nrd files
# with the program: a .desktop entry, the icon in the icon theme's sizes and
# a MIME type.
include(GNUInstallDirs)

# Side by side: tavelia-cli pdf runs the tavelia beside it.
install(TARGETS tavelia tavelia-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TAVELIA_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavelia/examples)

set(desktop ${CMAKE_SOURCE_DIR}/data/desktop)
install(FILES ${desktop}/tavelia.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/tavelia.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The icons are drawn by the program's own code.
set(icons ${CMAKE_BINARY_DIR}/icons)
add_custom_command(OUTPUT ${icons}/256x256/apps/tavelia.png
  COMMAND tavelia-icons ${icons}
  DEPENDS tavelia-icons VERBATIM)
add_custom_target(tavelia_icons ALL DEPENDS ${icons}/256x256/apps/tavelia.png)
install(DIRECTORY ${icons}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Desktops read the MIME and application databases, not the files; bring them
# up to date when installing straight into a prefix (packagers do it on the
# target system instead).
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    foreach(tool update-mime-database update-desktop-database gtk-update-icon-cache)
      find_program(path_${tool} ${tool})
    endforeach()
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    if(path_update-mime-database)
      execute_process(COMMAND ${path_update-mime-database} "${share}/mime" RESULT_VARIABLE ignored)
    endif()
    if(path_update-desktop-database)
      execute_process(COMMAND ${path_update-desktop-database} "${share}/applications" RESULT_VARIABLE ignored)
    endif()
    if(path_gtk-update-icon-cache)
      execute_process(COMMAND ${path_gtk-update-icon-cache} -q -t "${share}/icons/hicolor" RESULT_VARIABLE ignored)
    endif()
  endif()
]])
