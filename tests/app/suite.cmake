# Start-up across processes: the real program, a second start's hand-off, the lock, fake
# running instances, the multi-view process and the crash test. Not in the ThreadSanitizer
# build: the program itself carries no suppressions, and FFmpeg's own decoding threads race as
# that build sees them.
if(NOT CORVELANE_SANITIZE MATCHES "thread")
  corvelane_test(app LIBS corvelane_app corvelane_platform_window QT WINDOW_KIT PROCESSORS 2)
  add_dependencies(corvelane_app_tests corvelane-video)
endif()
