#include "convert/converter_main.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "convert/grey_stage.h"
#include "convert/knp_writer.h"
#include "convert/orient.h"
#include "convert/reduce.h"

namespace kantero::convert {
namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The error line is one line whatever the reason holds.
std::string oneLine(const char* text) {
  std::string line = text != nullptr && *text != 0 ? text : "conversion failed";
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

void convert(const char* input, const char* output, Reader reader) {
  const int16_t colourSpace = colourSpaceFromEnvironment();
  KnpWriter writer(output);
  ReduceStage reduce(colourSpace, writer);
  OrientStage orient(reduce);
  GreyStage grey(colourSpace, orient);
  reader(input, grey);
  if (!writer.complete()) throw ConvertError("the reader stopped before the end of the picture");
}

}  // namespace

int runConverter(int argc, char** argv, const char* programName, Reader reader) {
  if (argc != 4 || std::strcmp(argv[1], "KANTERO") != 0) {
    std::fprintf(stderr,
                 "usage: %s KANTERO INPUT OUTPUT  (converts the picture INPUT into the KNP "
                 "picture file OUTPUT; run by kantero)\n",
                 programName);
    return kExitUsage;
  }
  const char* input = argv[2];
  const char* output = argv[3];
  setDiagnosticNames(programName, input);
  std::string reason;
  try {
    convert(input, output, reader);
    return kExitConverted;
  } catch (const std::bad_alloc&) {
    reason = "not enough memory to convert this picture";
  } catch (const std::exception& e) {
    reason = oneLine(e.what());
  } catch (...) {
    reason = "conversion failed for an unknown reason";
  }
  std::fprintf(stderr, "%s: %s: %s\n", programName, input, reason.c_str());
  return kExitFailed;
}

}  // namespace kantero::convert
