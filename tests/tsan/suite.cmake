# Under ThreadSanitizer only: a deliberate race in a decode callback of ours, built with the
# playback suite's suppressions. It passes only when ThreadSanitizer reports the race, so a
# suppression that hides races in our own callbacks shows.
if(CORVELANE_SANITIZE STREQUAL "thread")
  add_executable(corvelane_tsan_canary ${CMAKE_CURRENT_SOURCE_DIR}/tsan/DecodeCallbackRace.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/playback/TsanSuppressions.cpp)
  target_link_libraries(corvelane_tsan_canary PRIVATE corvelane_test_support PkgConfig::FFMPEG)
  add_test(NAME tsan.decode-callback-race COMMAND corvelane_tsan_canary)
  set_tests_properties(tsan.decode-callback-race PROPERTIES
    PASS_REGULAR_EXPRESSION "ThreadSanitizer: data race"
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1"
    FIXTURES_REQUIRED all-fixtures TIMEOUT 300)
endif()
