# SPDX-License-Identifier: Apache-2.0
# The photo halftone's tables (halftone/photo_tables.h) are measured at
# build time by make_photo_tables, which halftones flat patches with the
# halftoner's own code; the weights it measures them for are the data file
# beside it (fitted by bench/fit_photo_weights). Included by
# src/CMakeLists.txt after the halftone library is declared.
add_executable(make_photo_tables halftone/make_photo_tables.cpp halftone/dot_model.cpp
  halftone/photo_halftoner.cpp halftone/photo_tone.cpp)
target_include_directories(make_photo_tables PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(make_photo_tables PRIVATE Threads::Threads)
add_custom_command(
  OUTPUT ${generated}/halftone/photo_tables.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/halftone
  COMMAND make_photo_tables ${CMAKE_CURRENT_SOURCE_DIR}/halftone/photo_weights.tsv
    ${generated}/halftone/photo_tables.inc
  DEPENDS make_photo_tables halftone/photo_weights.tsv
  COMMENT "Measuring the photo halftone's tone tables")
target_sources(kantero_halftone PRIVATE ${generated}/halftone/photo_tables.inc)
target_include_directories(kantero_halftone PRIVATE ${generated})
