# The controller's tick, with every allocation of the GUI thread counted: the executable replaces
# malloc for the whole process, so it is a suite of its own and exists only in plain builds (the
# sanitizers bring their own malloc).
if(CORVELANE_SANITIZE)
  return()
endif()
corvelane_test(playback_tick LIBS corvelane_playback QT PROCESSORS 2)
target_sources(corvelane_playback_tick_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/playback/PacedSoundOutput.cpp)
