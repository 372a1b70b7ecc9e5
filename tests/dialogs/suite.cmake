# The tool windows in-process: the analysis report, the converter, trim and analyzer dialogs
# with their job threads, and the multi-view window. Offscreen, on the window kit's screen.
corvelane_test(dialogs LIBS corvelane_tools_dialogs QT PROCESSORS 2)
if(TARGET corvelane_dialogs_tests)
  target_sources(corvelane_dialogs_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../playback/PacedSoundOutput.cpp)
endif()
