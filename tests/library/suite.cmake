corvelane_test(library LIBS corvelane_library QT)
