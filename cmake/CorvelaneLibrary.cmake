# corvelane_library(NAME DIR dir [DEPS ...])
# One library per folder: every .cpp below DIR is a source; headers are included as
# "folder/sub/Header.h" from the project root. Files in a folder named "detail" are private.
function(corvelane_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.c)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.h)
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    # A file named *Avx2.cpp (*Avx512.cpp) holds kernels for processors with AVX2 (AVX-512),
    # called only after a run-time check. No contraction into fused multiply-adds: they give the
    # scalar forms' results to the bit. (AVX-512 implies FMA for clang, so -mno-fma would turn
    # AVX-512 off there; without contraction no FMA is emitted all the same.)
    foreach(source ${sources})
      if(source MATCHES "Avx2\\.cpp$")
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mavx2;-mno-fma;-ffp-contract=off")
      elseif(source MATCHES "Avx512\\.cpp$")
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mavx512f;-ffp-contract=off")
      endif()
    endforeach()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
    if(ARG_DEPS MATCHES "Qt6::")
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
      # moc runs again only when a file it read before changes, and a new header is not one of
      # them; this list of the globbed files, which it reads too, changes with them.
      set(file_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_files.h)
      list(JOIN sources "\n// " source_lines)
      list(JOIN headers "\n// " header_lines)
      file(CONFIGURE OUTPUT ${file_list} CONTENT "// ${source_lines}\n// ${header_lines}\n")
      target_sources(${name} PRIVATE ${file_list})
      # A library whose moc had nothing to do has no moc dependencies to go stale, and a list
      # written by an earlier configure may already hold a file that comes back: the files
      # themselves make moc look again (it reparses only those that changed).
      set_property(TARGET ${name} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${sources} ${headers})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()
