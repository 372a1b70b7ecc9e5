corvelane_test(window_texts LIBS corvelane_ui_texts GERMAN "*")
