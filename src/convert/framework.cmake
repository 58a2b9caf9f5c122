# What the six converter programs share: the stages between a reader and the
# file (grey conversion, orientation, reduction, KNP writing) and the main
# that chains them; then the programs themselves, each a thin main over its
# reader, built into bin/ under the names kantero runs.
target_sources(kantero_convert PRIVATE
  grey_stage.cpp
  orient.cpp
  reduce.cpp
  knp_writer.cpp
  converter_main.cpp
  whole_file.cpp
)

foreach(program jpg tif bmp gif mag pi)
  string(TOUPPER ${program} upper)
  set(reader rd_${program})
  if(program STREQUAL "jpg")
    set(reader rd_jpeg)
  elseif(program STREQUAL "tif")
    set(reader rd_tiff)
  endif()
  add_executable(${program}_zuno ${program}_zuno_main.cpp)
  target_link_libraries(${program}_zuno PRIVATE ${reader})
  set_target_properties(${program}_zuno PROPERTIES OUTPUT_NAME ${upper}_ZUNO SUFFIX ".EXE")
endforeach()
