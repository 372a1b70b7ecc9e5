# The inspector and its sound, picture and subtitle pages, offscreen on the kit's 1920x1080 screen.
corvelane_test(inspector LIBS corvelane_window_inspector corvelane_ui_theme corvelane_platform_audio QT WINDOW_KIT)
