corvelane_test(window_texts LIBS corvelane_window_texts GERMAN "*")
