# The player window in-process: theme, dialogs, construction and settings, pages and the top
# bar, the hand-off receiver. Offscreen, on the kit's 1920x1080 screen.
corvelane_test(window LIBS corvelane_window corvelane_ui_theme corvelane_app QT WINDOW_KIT)
