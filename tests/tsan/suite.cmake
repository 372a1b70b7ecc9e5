# Under ThreadSanitizer only: deliberate races in code of ours, built with the test executables'
# suppressions. Each passes only when ThreadSanitizer reports its race, so a suppression that
# hides races in our own callbacks or posted functions shows.
#   decode-callback-race  a buffer callback that FFmpeg's frame threads call
#   queued-post-race      a function a worker posts to the GUI thread through Qt's event queue
if(CORVELANE_SANITIZE STREQUAL "thread")
  add_executable(corvelane_tsan_canary ${CMAKE_CURRENT_SOURCE_DIR}/tsan/DecodeCallbackRace.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/TsanSuppressions.cpp)
  target_link_libraries(corvelane_tsan_canary PRIVATE corvelane_test_support PkgConfig::FFMPEG)
  add_test(NAME tsan.decode-callback-race COMMAND corvelane_tsan_canary)
  set_tests_properties(tsan.decode-callback-race PROPERTIES
    PASS_REGULAR_EXPRESSION "ThreadSanitizer: data race"
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1"
    FIXTURES_REQUIRED all-fixtures TIMEOUT 300)

  add_executable(corvelane_tsan_post_canary ${CMAKE_CURRENT_SOURCE_DIR}/tsan/QueuedPostRace.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/TsanSuppressions.cpp)
  target_link_libraries(corvelane_tsan_post_canary PRIVATE Qt6::Core)
  add_test(NAME tsan.queued-post-race COMMAND corvelane_tsan_post_canary)
  set_tests_properties(tsan.queued-post-race PROPERTIES
    PASS_REGULAR_EXPRESSION "ThreadSanitizer: data race"
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1"
    TIMEOUT 300)
endif()
