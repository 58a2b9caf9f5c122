# SPDX-License-Identifier: Apache-2.0
# Reads src/convert/converters.list, one row per converter program, into
# lists that the rest of the build uses (KANTERO_CONVERTER_PROGRAMS, the
# programs' names; KANTERO_CONVERTER_TARGETS, their CMake targets;
# KANTERO_CONVERTER_READERS, their readers; KANTERO_CONVERTER_LIBRARIES,
# each reader's pkg-config modules joined by '+', or '-'), and writes the
# sources made from it into ${KANTERO_GENERATED_DIR}:
#   common/converter_messages.h   the converters' missing messages for message_list.h
#   picture/converter_formats.inc the rows of the extension table (picture/formats.cpp)
#   convert/converter_signatures.inc the rows of the signature table (signature.cpp)
#   convert/<target>_main.cpp     each converter's main (src/convert/<target>_main.cpp,
#                                 where it exists, is used instead)
set(KANTERO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(list_file ${CMAKE_CURRENT_LIST_DIR}/converters.list)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
file(STRINGS ${list_file} converter_lines REGEX "^[A-Z]" ENCODING UTF-8)

set(KANTERO_CONVERTER_PROGRAMS "")
set(KANTERO_CONVERTER_TARGETS "")
set(KANTERO_CONVERTER_READERS "")
set(KANTERO_CONVERTER_LIBRARIES "")
set(messages "")
set(format_rows "")
set(signature_rows "")
set(word "[^ \t]+")
set(gap "[ \t]+")
foreach(line IN LISTS converter_lines)
  if(NOT line MATCHES
     "^([A-Z0-9_]+\\.EXE)${gap}([a-z0-9]+)${gap}([A-Za-z0-9,]+)${gap}([.A-Za-z0-9,]+)${gap}(${word})${gap}(${word})${gap}(${word})${gap}(.+)$")
    message(FATAL_ERROR "${list_file}: cannot read the line '${line}'")
  endif()
  set(program ${CMAKE_MATCH_1})
  set(reader ${CMAKE_MATCH_2})
  set(formats ${CMAKE_MATCH_3})
  set(extensions ${CMAKE_MATCH_4})
  set(libraries ${CMAKE_MATCH_5})
  set(signature ${CMAKE_MATCH_7})
  string(STRIP "${CMAKE_MATCH_8}" missing)

  string(TOLOWER ${program} lower)
  string(REGEX REPLACE "\\.exe$" "" target ${lower})
  string(REPLACE "," "+" libraries ${libraries})
  list(APPEND KANTERO_CONVERTER_PROGRAMS ${program})
  list(APPEND KANTERO_CONVERTER_TARGETS ${target})
  list(APPEND KANTERO_CONVERTER_READERS ${reader})
  list(APPEND KANTERO_CONVERTER_LIBRARIES ${libraries})

  # JPG_ZUNO.EXE: the message kJpgConverterMissing, the reader readJpeg.
  string(REGEX REPLACE "_ZUNO\\.EXE$" "" stem ${program})
  string(SUBSTRING ${stem} 0 1 first)
  string(SUBSTRING ${stem} 1 -1 rest)
  string(TOLOWER ${rest} rest)
  set(message_id k${first}${rest}ConverterMissing)
  string(SUBSTRING ${reader} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${reader} 1 -1 rest)
  set(function read${first}${rest})
  string(REPLACE "," ";" format_list ${formats})
  list(GET format_list 0 format)
  string(APPEND messages
    "  M(${message_id}, \"${missing}\", \"the ${format} converter ${program} is missing or failed\") \\\n")

  string(REPLACE "," ";" extension_list ${extensions})
  foreach(extension IN LISTS extension_list)
    string(APPEND format_rows
      "    {\"${extension}\", InputKind::kConverted, \"${program}\", MessageId::${message_id}},\n")
  endforeach()

  set(names "")
  foreach(name IN LISTS format_list)
    string(APPEND names "\"${name}\", ")
  endforeach()
  string(APPEND signature_rows "    {\"${program}\", {${names}nullptr}, \"${signature}\"},\n")

  file(CONFIGURE OUTPUT ${KANTERO_GENERATED_DIR}/convert/${target}_main.cpp CONTENT
"// Made by CMake from src/convert/converters.list: the whole main of ${program}.
#include \"convert/converter_main.h\"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, \"${program}\", kantero::convert::${function});
}
")
endforeach()

file(CONFIGURE OUTPUT ${KANTERO_GENERATED_DIR}/common/converter_messages.h CONTENT
"// Made by CMake from src/convert/converters.list: the message of each
// converter that is missing or fails, for message_list.h, as
// M(id, text, English text).
#pragma once

#define KANTERO_CONVERTER_MESSAGES(M) \\
${messages}
")
file(CONFIGURE OUTPUT ${KANTERO_GENERATED_DIR}/picture/converter_formats.inc CONTENT
"// Made by CMake from src/convert/converters.list: extension, converter
// program, missing message.
${format_rows}")
file(CONFIGURE OUTPUT ${KANTERO_GENERATED_DIR}/convert/converter_signatures.inc CONTENT
"// Made by CMake from src/convert/converters.list: program, the names of
// its formats, its signature.
${signature_rows}")
