# The controller's tick, with every allocation of the GUI thread counted: the executable replaces
# malloc for the whole process, so it is a suite of its own and exists only in plain builds (the
# sanitizers bring their own malloc).
if(CORVELANE_SANITIZE)
  return()
endif()
corvelane_test(playback/tick NAME playback_tick LIBS corvelane_playback corvelane_test_fakes QT PROCESSORS 2)
