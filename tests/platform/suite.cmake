corvelane_test(platform
  LIBS corvelane_platform_text corvelane_platform_files corvelane_platform_threads corvelane_platform_audio
       corvelane_platform_mfenc corvelane_platform_shell corvelane_platform_sysinfo
  GERMAN "Text*:Crt*")
