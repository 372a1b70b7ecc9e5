# The renderer widget in real native windows, on one Xvfb screen for the executable.
corvelane_test(render/widget NAME renderer LIBS corvelane_render XVFB QT)
