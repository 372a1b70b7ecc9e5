# Start-up across processes: the real program, a second start's hand-off, the lock, fake
# running instances, the multi-view process and the crash test. Under ThreadSanitizer the
# program carries its own suppressions, which serve the in-process windows here too.
corvelane_test(app LIBS corvelane_app corvelane_platform_window QT WINDOW_KIT PROCESSORS 2)
add_dependencies(corvelane_app_tests corvelane-video)
if(CORVELANE_SANITIZE MATCHES "thread")
  target_sources(corvelane_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/app/TsanSuppressions.cpp)
endif()
