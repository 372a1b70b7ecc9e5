# The player window under a real window manager (openbox) on a 1920x1080 Xvfb display of its
# own: mapping, stacking and placement faults that offscreen and a bare X server hide.
corvelane_test(managed LIBS corvelane_window corvelane_app PkgConfig::XCB XVFB QT WINDOW_KIT)
# A clip played on a real X server, as the screenshots play theirs: their suppressions serve here
# too.
if(TARGET corvelane_managed_tests)
  target_sources(corvelane_managed_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../screens/TsanSuppressions.cpp)
endif()
