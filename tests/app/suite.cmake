# Start-up across processes: the real program, a second start's hand-off, the lock, fake
# running instances, the multi-view process and the crash test.
corvelane_test(app LIBS corvelane_app corvelane_platform_window QT PROCESSORS 2)
add_dependencies(corvelane_app_tests corvelane-video)
