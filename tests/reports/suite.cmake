corvelane_test(reports
  LIBS corvelane_reports corvelane_platform_net corvelane_platform_sysinfo corvelane_platform_gpu
       corvelane_platform_files)
