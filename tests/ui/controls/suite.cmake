# The control bar, seek bar and preview popup, the media names, and the seek-bar previews'
# worker. Offscreen, on the window kit's 1920x1080 screen. The file-details column's tests
# (tests/window/details) join this executable.
corvelane_test(ui/controls NAME controls
  LIBS corvelane_ui_controls corvelane_window_details corvelane_ui_texts
       corvelane_ui_theme corvelane_platform_files QT WINDOW_KIT GERMAN "TrimmedNumber*")
