# The main program's code, as a library for the program and its tests.
add_library(kantero_core STATIC
  halftone/dither.cpp
  halftone/grey_levels.cpp
  halftone/page_layout.cpp
  printer/channel.cpp
  printer/destination.cpp
  printer/file_destination.cpp
  printer/socket_destination.cpp
  printer/cups_destination.cpp
  printer/memory_destination.cpp
  printer/raster_line.cpp
  printer/test_pages.cpp
  source/byte_map.cpp
  source/companion_name.cpp
  source/dos_text.cpp
  source/extension.cpp
  source/input_file.cpp
  source/size_file.cpp
  source/row_pipeline.cpp
  source/raw_rgb.cpp
  source/knp_picture.cpp
  source/external_tables.cpp
  app/command_line.cpp
  app/converter_runner.cpp
  app/run_sequence.cpp
)
target_include_directories(kantero_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kantero_core PUBLIC kantero_common ${CMAKE_DL_LIBS})

add_executable(kantero app/main.cpp)
target_link_libraries(kantero PRIVATE kantero_core)
