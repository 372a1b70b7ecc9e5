# The window side of problem reports and updates: the report dialog, the report entry, About,
# the update check against the loopback server. Offscreen. The menus' tests (tests/window/menus)
# join this executable.
corvelane_test(reports/ui NAME reports_ui
  LIBS corvelane_window corvelane_reports corvelane_platform_net corvelane_ui_theme QT WINDOW_KIT)
target_sources(corvelane_reports_ui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/reports/LoopbackServer.cpp)
