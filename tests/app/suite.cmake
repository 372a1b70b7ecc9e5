# Start-up across processes: the real program, a second start's hand-off, the lock, fake
# running instances, the multi-view process and the crash test. Under ThreadSanitizer the
# program carries its own suppressions; the in-process windows here take the tests' list.
corvelane_test(app LIBS corvelane_app corvelane_platform_window QT WINDOW_KIT PROCESSORS 2)
add_dependencies(corvelane_app_tests corvelane-video)
