# The player window under a real window manager (openbox) on a 1920x1080 Xvfb display of its
# own: mapping, stacking and placement faults that offscreen and a bare X server hide.
corvelane_test(managed LIBS corvelane_window corvelane_app PkgConfig::XCB XVFB QT WINDOW_KIT)
# Qt starts openbox by a clone that shares the test's memory until the child execs
# (CLONE_VM|CLONE_VFORK): ThreadSanitizer then takes the test process itself for the child of a
# multi-threaded fork and would end it at its next thread start.
if(CORVELANE_SANITIZE STREQUAL "thread")
  set_tests_properties(managed PROPERTIES ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append: die_after_fork=0")
endif()
