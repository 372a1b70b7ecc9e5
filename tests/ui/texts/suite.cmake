corvelane_test(ui/texts NAME window_texts LIBS corvelane_ui_texts GERMAN "*")
