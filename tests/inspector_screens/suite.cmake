# Screenshots of the inspector's three pages beside a playing picture under Xvfb (1920x1080),
# saved as artifacts with sampled pixels.
corvelane_test(inspector_screens LIBS corvelane_window corvelane_app XVFB QT)
