# Screenshots of the real window under Xvfb (1920x1080), saved as artifacts with sampled pixels.
corvelane_test(screens LIBS corvelane_window corvelane_app PkgConfig::XCB XVFB QT WINDOW_KIT)
