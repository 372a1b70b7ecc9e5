# Every outside library is found here once; targets link the imported names.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(DAV1D REQUIRED IMPORTED_TARGET dav1d)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(ALSA IMPORTED_TARGET alsa)
pkg_check_modules(EGL IMPORTED_TARGET egl)
pkg_check_modules(OPENGL IMPORTED_TARGET gl)
pkg_check_modules(XCB IMPORTED_TARGET xcb xcb-shm xcb-randr)
pkg_check_modules(SPIRV_CROSS IMPORTED_TARGET spirv-cross-c-shared)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

find_package(Qt6 COMPONENTS Core Gui Widgets Network Test)
