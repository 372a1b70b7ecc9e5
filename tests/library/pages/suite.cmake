# The library pages in-process: sidebar, start page, library page, cards, playlists page and the
# item and playlist actions, on seeded libraries on disk. Offscreen, on the kit's 1920x1080 screen.
corvelane_test(library/pages NAME pages LIBS corvelane_library corvelane_ui_theme QT WINDOW_KIT)
