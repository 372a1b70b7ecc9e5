corvelane_test(gpu LIBS corvelane_platform_gpu)
