# The window side of problem reports and updates, and the player menus: the report dialog, the
# report entry, About, the update check against the loopback server, the menus. Offscreen.
corvelane_test(reports_ui LIBS corvelane_window corvelane_reports corvelane_platform_net corvelane_ui_theme QT WINDOW_KIT)
target_sources(corvelane_reports_ui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/reports/LoopbackServer.cpp)
