corvelane_test(platform/gpu NAME gpu LIBS corvelane_platform_gpu)
