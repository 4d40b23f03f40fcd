# tavelia_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI | GUIAPP]
#                  [PROPERTIES <name> <value>...])
# One GoogleTest program; each of its cases becomes a CTest test. A test that
# needs a folder of the build gets it as a compile definition: the discovered
# tests carry one environment variable only (a list would be split apart).
# GUI tests get a main that starts a QApplication on the offscreen platform,
# GUIAPP tests (painting and fonts, no widgets) one that starts a QGuiApplication;
# both are left out when the Qt parts are not built. PROPERTIES go to every
# discovered test (a fixture it needs, a lock it holds).
function(tavelia_add_test)
  cmake_parse_arguments(T "GUI;GUIAPP" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if((T_GUI OR T_GUIAPP) AND NOT TAVELIA_GUI)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  # The test's own code is built for debugging (-Og): optimising it buys nothing
  # and cost a quarter of the plain build and half of the sanitizer build's time.
  # The code it tests keeps the build type's flags.
  target_compile_options(${T_NAME} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tavelia_qt_test_main GTest::gtest GTest::gmock Qt6::Test)
  elseif(T_GUIAPP)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tavelia_qt_gui_test_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ${T_PROPERTIES})
endfunction()

# tavelia_forbid_qt(<target>)
# Core stays free of Qt: a Qt include in any source or header of the target's
# folders fails the build, and so does linking the target to a Qt library.
function(tavelia_forbid_qt target)
  get_target_property(sources ${target} SOURCES)
  set(files)
  set(dirs)
  foreach(source ${sources})
    get_filename_component(dir ${source} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir ${dirs})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_no_qt.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/ForbidQt.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/ForbidQt.cmake
    COMMENT "Checking that ${target} includes no Qt header"
    VERBATIM)
  add_custom_target(${target}_no_qt DEPENDS ${stamp})
  add_dependencies(${target} ${target}_no_qt)
  # Deferred arguments are read when the call runs; bake the name in now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _tavelia_check_no_qt_link [[${target}]])")
endfunction()

function(_tavelia_check_no_qt_link target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib ${libs} ${interface})
    if(lib MATCHES "Qt")
      message(FATAL_ERROR "${target} must not link ${lib}: core stays free of Qt")
    endif()
  endforeach()
endfunction()

# tavelia_program_files(<target> FILES <files...>)
# Files the program reads lie beside the executables in the build (where it
# looks first) and are installed into share/tavelia, where it looks when
# installed. <target> is the custom target that keeps the copies fresh.
function(tavelia_program_files target)
  cmake_parse_arguments(P "" "" "FILES" ${ARGN})
  include(GNUInstallDirs)
  set(copied)
  foreach(file ${P_FILES})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${TAVELIA_BIN_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${TAVELIA_BIN_DIR}/${name}
      DEPENDS ${file}
      COMMENT "Copying ${name} beside the program"
      VERBATIM)
    list(APPEND copied ${TAVELIA_BIN_DIR}/${name})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${copied})
  install(FILES ${P_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavelia)
endfunction()
