# tavelia_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI | GUIAPP])
# One GoogleTest program; each of its cases becomes a CTest test.
# GUI tests get a main that starts a QApplication on the offscreen platform,
# GUIAPP tests (painting and fonts, no widgets) one that starts a QGuiApplication.
function(tavelia_add_test)
  cmake_parse_arguments(T "GUI;GUIAPP" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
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
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVELIA_BIN_DIR=${TAVELIA_BIN_DIR}")
endfunction()
