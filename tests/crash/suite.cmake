# The crash runs need the system's own signal behaviour, which the sanitizers' handlers change:
# the suite exists only in plain builds.
if(CORVELANE_SANITIZE)
  return()
endif()

add_executable(corvelane_crash_helper ${CMAKE_CURRENT_SOURCE_DIR}/crash_helper/CrashHelper.cpp)
target_link_libraries(corvelane_crash_helper PRIVATE corvelane_reports corvelane_platform_crash corvelane_platform_threads)

# The objects whose code runs inside the signal handler, for the check of what they call.
set(crash_objects_list ${CMAKE_CURRENT_BINARY_DIR}/crash_handler_objects.txt)
file(GENERATE OUTPUT ${crash_objects_list}
  CONTENT "$<JOIN:$<TARGET_OBJECTS:corvelane_platform_crash>,\n>\n$<JOIN:$<TARGET_OBJECTS:corvelane_reports>,\n>\n")

corvelane_test(crash LIBS corvelane_reports corvelane_platform_crash corvelane_platform_files corvelane_platform_text)
target_compile_definitions(corvelane_crash_tests PRIVATE
  CORVELANE_CRASH_HELPER="$<TARGET_FILE:corvelane_crash_helper>"
  CORVELANE_CRASH_OBJECTS="${crash_objects_list}")
add_dependencies(corvelane_crash_tests corvelane_crash_helper)
