# The file-details column: compiled into the controls executable, whose window kit and
# suppressions it shares, so its CTest names stay controls.*.
if(NOT TARGET corvelane_controls_tests)
  message(FATAL_ERROR "tests/window/details/SourceDetailsTest.cpp joins corvelane_controls_tests, which is not defined yet")
endif()
target_sources(corvelane_controls_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SourceDetailsTest.cpp)
