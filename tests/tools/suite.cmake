# The contact sheet paints text, which needs the application object's fonts.
corvelane_test(tools LIBS corvelane_tools QT PROCESSORS 2)
# FFmpeg's worker threads hand buffers over inside uninstrumented libraries: the decoder suite's
# suppressions serve here too.
if(TARGET corvelane_tools_tests)
  target_sources(corvelane_tools_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../media/decoder/TsanSuppressions.cpp)
endif()
