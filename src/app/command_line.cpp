// SPDX-License-Identifier: Apache-2.0
#include "app/command_line.h"

#include <cstring>

#include "common/dos_text.h"
#include "common/failure.h"
#include "common/file_names.h"

namespace kantero {
namespace {

Failure parameterError(const std::string& argument) {
  return Failure::withText(MessageId::kParameterError, argument, kExitParameter);
}

// Reads one number from value when it lies in lowest..highest.
int readValue(const char* argument, const char* value, int32_t lowest, int32_t highest) {
  int32_t number = 0;
  if (!scanNumber(&value, &number) || number < lowest || number > highest) {
    throw parameterError(argument);
  }
  return number;
}

// -oX or -oX,Y: commas become blanks, then one or two numbers are read.
void readOffsets(const char* argument, LayoutRequest& layout) {
  std::string read = argument;
  int commas = 0;
  for (char& c : read) {
    if (c == ',') {
      c = ' ';
      ++commas;
    }
  }
  if (commas > 1) throw parameterError(read);
  const char* cursor = read.c_str() + 2;
  int32_t x = 0, y = 0;
  bool ok = scanNumber(&cursor, &x) && (commas == 0 || scanNumber(&cursor, &y));
  auto fits = [](int32_t v) { return v >= -32768 && v <= 32767; };
  if (!ok || !fits(x) || !fits(y)) throw parameterError(read);
  layout.offsetX = x;
  if (commas == 1) layout.offsetY = y;
}

// Reads one option; false at -?, --help and --version, where reading stops.
bool readOption(const char* argument, Request& request) {
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0) {
    request.ask = argument[2] == 'h' ? Ask::kHelp : Ask::kVersion;
    return false;
  }
  if (std::strcmp(argument, "--dot-size-calibration") == 0) {
    request.testPage = TestPage::kDotSize;
    return true;
  }
  char letter = argument[1];
  const char* value = argument + 2;
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  switch (letter) {
    case 'p': request.layout.paper = readValue(argument, value, 0, 6); break;
    case 'x':
      request.layout.printWidth = readValue(argument, value, 1, 2499);
      request.layout.widthArgument = argument;
      break;
    case 'y':
      request.layout.printHeight = readValue(argument, value, 1, 3999);
      request.layout.heightArgument = argument;
      break;
    case 'g': request.densityCurve = readValue(argument, value, 0, 10); break;
    case 'd':
      request.halftoneMethod = static_cast<HalftoneMethod>(readValue(argument, value, 0, 4));
      break;
    case 's':
      request.colourSpace = static_cast<ColourSpace>(readValue(argument, value, 0, 1));
      break;
    case 't': request.testPage = static_cast<TestPage>(readValue(argument, value, 0, 2)); break;
    case 'r': request.optionR = readValue(argument, value, 0, 0); break;
    case 'o': readOffsets(argument, request.layout); break;
    case '?': request.ask = Ask::kUsage; return false;
    default: throw parameterError(argument);  // another letter, or the prefix alone
  }
  return true;
}

void readFileName(const char* argument, Request& request) {
  if (request.fileNamed || std::strlen(argument) > static_cast<size_t>(kPathLimit)) {
    throw parameterError(argument);
  }
  request.fileName = argument;
  request.fileNamed = true;
}

// '-' and '/' start an option. An argument that starts with '/' and holds
// another '/' is an absolute path, so that a picture can be named by its
// full path on Linux; no option value contains a '/'.
bool isOption(const char* argument) {
  if (argument[0] == '-') return true;
  return argument[0] == '/' && std::strchr(argument + 1, '/') == nullptr;
}

}  // namespace

Request readCommandLine(int argc, char** argv) {
  Request request;
  if (argc < 2) {
    request.ask = Ask::kUsage;
    return request;
  }
  for (int i = 1; i < argc; ++i) {
    if (!isOption(argv[i])) {
      readFileName(argv[i], request);
    } else if (!readOption(argv[i], request)) {
      return request;
    }
  }
  return request;
}

}  // namespace kantero
