# The tool windows in-process: the analysis report, the converter, trim and analyzer dialogs
# with their job threads, and the multi-view window. Offscreen, on the window kit's screen.
corvelane_test(tools/dialogs NAME dialogs
  LIBS corvelane_tools_dialogs corvelane_test_fakes QT WINDOW_KIT PROCESSORS 2)
