# Which libraries each test area links.
kantero_test_area(common kantero_common)
kantero_test_area(convert rd_bmp rd_gif rd_jpeg rd_mag rd_pi rd_tiff)
kantero_test_area(printer kantero_core)

# The converter tests run the six programs, and a stand-in converter over a
# made-up picture format that drives the shared converter main with any
# raster and any failure.
add_executable(fake_zuno convert/fake/fake_zuno.cpp)
target_link_libraries(fake_zuno PRIVATE kantero_convert)
set_target_properties(fake_zuno PROPERTIES OUTPUT_NAME FAKE_ZUNO
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
foreach(test convert_programs_test convert_manifest_test)
  if(TARGET ${test})
    add_dependencies(${test} fake_zuno jpg_zuno tif_zuno bmp_zuno gif_zuno mag_zuno pi_zuno)
    target_compile_definitions(${test} PRIVATE FAKE_CONVERTER="$<TARGET_FILE:fake_zuno>")
  endif()
endforeach()
kantero_test_area(core kantero_core)
kantero_test_area(view kantero_view_lib)
# The view tests run kantero-view and kantero; the round trips also pack
# rows with kantero's own encoder.
target_link_libraries(view_round_trip_test PRIVATE kantero_core)
add_dependencies(view_program_test kantero-view)
add_dependencies(view_round_trip_test kantero)
# The end-to-end tests run the built kantero as a user would.
kantero_test_area(cli)
file(GLOB cli_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cpp)
foreach(source ${cli_tests})
  get_filename_component(stem ${source} NAME_WE)
  add_dependencies(cli_${stem} kantero)
endforeach()
# Printing through the converters runs kantero and the six programs.
add_dependencies(convert_prints_through_converter_test kantero jpg_zuno tif_zuno bmp_zuno
  gif_zuno mag_zuno pi_zuno)
# The inputs the fuzzers found (tests/fuzz/regressions), replayed through
# the built programs.
kantero_test_area(fuzz_regressions)
add_dependencies(fuzz_regressions_replay_test kantero kantero-view jpg_zuno tif_zuno bmp_zuno
  gif_zuno mag_zuno pi_zuno)
# Faults end to end: unreadable and cut-off inputs, converters that fail,
# breaks while a converter runs or a page prints.
kantero_test_area(faults)
