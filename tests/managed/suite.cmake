# The player window under a real window manager (openbox) on a 1920x1080 Xvfb display of its
# own: mapping, stacking and placement faults that offscreen and a bare X server hide.
corvelane_test(managed LIBS corvelane_window corvelane_app PkgConfig::XCB XVFB QT)
