# The player window's menus: compiled into the reports_ui executable, whose window kit and
# suppressions they share, so their CTest names stay reports_ui.*.
if(NOT TARGET corvelane_reports_ui_tests)
  message(FATAL_ERROR "tests/window/menus/MenusTest.cpp joins corvelane_reports_ui_tests, which is not defined yet")
endif()
target_sources(corvelane_reports_ui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MenusTest.cpp)
