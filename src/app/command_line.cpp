#include "app/command_line.h"

#include <cstring>

#include "common/failure.h"
#include "common/state.h"
#include "source/dos_text.h"

namespace kantero {
namespace {

[[noreturn]] void parameterError(const char* argument) {
  failWithText(MessageId::kParameterError, argument, kExitParameter);
}

// Reads one number from value into field when it lies in lowest..highest.
void readValue(char* argument, const char* value, int32_t lowest, int32_t highest, int16_t* field) {
  int32_t number = 0;
  if (!scanNumber(&value, &number) || number < lowest || number > highest) {
    parameterError(argument);
  }
  *field = static_cast<int16_t>(number);
}

// -oX or -oX,Y: commas become blanks, then one or two numbers are read.
void readOffsets(char* argument, char* value) {
  int commas = 0;
  for (char* p = value; *p != '\0'; ++p) {
    if (*p == ',') {
      *p = ' ';
      ++commas;
    }
  }
  if (commas > 1) parameterError(argument);
  const char* cursor = value;
  int32_t x = 0, y = 0;
  bool ok = scanNumber(&cursor, &x) && (commas == 0 || scanNumber(&cursor, &y));
  auto fits = [](int32_t v) { return v >= -32768 && v <= 32767; };
  if (!ok || !fits(x) || !fits(y)) parameterError(argument);
  state.run.offsetX = static_cast<int16_t>(x);
  if (commas == 1) state.run.offsetY = static_cast<int16_t>(y);
}

void readOption(char* argument) {
  RunSettings& run = state.run;
  char letter = argument[1];
  char* value = argument + 2;
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  switch (letter) {
    case 'p': readValue(argument, value, 0, 6, &run.paper); break;
    case 'x':
      readValue(argument, value, 1, 2499, &run.printWidth);
      state.widthArgument = argument;
      break;
    case 'y':
      readValue(argument, value, 1, 3999, &run.printHeight);
      state.heightArgument = argument;
      break;
    case 'g': readValue(argument, value, 0, 10, &run.densityTable); break;
    case 'd': readValue(argument, value, 0, 4, &run.ditherPattern); break;
    case 's': readValue(argument, value, 0, 1, &run.colourSpace); break;
    case 't': readValue(argument, value, 0, 2, &run.testPage); break;
    case 'r': readValue(argument, value, 0, 0, &run.optionR); break;
    case 'o': readOffsets(argument, value); break;
    case '?': showUsage(); endRun(kExitUsage);
    default: parameterError(argument);  // another letter, or the prefix alone
  }
}

void readFileName(char* argument) {
  if (state.fileNamed || std::strlen(argument) > static_cast<size_t>(kPathLimit)) {
    parameterError(argument);
  }
  std::strcpy(state.run.fileName, argument);
  state.fileNamed = true;
}

// '-' and '/' start an option. An argument that starts with '/' and holds
// another '/' is an absolute path, so that a picture can be named by its
// full path on Linux; no option value contains a '/'.
bool isOption(const char* argument) {
  if (argument[0] == '-') return true;
  return argument[0] == '/' && std::strchr(argument + 1, '/') == nullptr;
}

}  // namespace

void showUsage() { show(MessageId::kUsage); }

void readCommandLine(int argc, char** argv) {
  if (argc < 2) {
    showUsage();
    endRun(kExitUsage);
  }
  for (int i = 1; i < argc; ++i) {
    if (isOption(argv[i])) {
      readOption(argv[i]);
    } else {
      readFileName(argv[i]);
    }
  }
}

}  // namespace kantero
