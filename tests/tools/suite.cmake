# The contact sheet paints text, which needs the application object's fonts.
corvelane_test(tools LIBS corvelane_tools QT PROCESSORS 2)
