# The renderer widget in real native windows, on one Xvfb screen for the executable.
corvelane_test(renderer LIBS corvelane_render XVFB QT)
