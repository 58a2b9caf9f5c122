// SPDX-License-Identifier: Apache-2.0
#include "convert/converter_main.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "common/descriptor_io.h"
#include "common/reason_line.h"
#include "convert/grey_stage.h"
#include "convert/knp_writer.h"
#include "convert/orient.h"
#include "convert/reduce.h"
#include "convert/signature.h"

namespace kantero::convert {
namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A picture file is a regular file: a folder, a device or a FIFO is refused
// before any reader opens it (a device or a FIFO can be endless, and none
// has a size to check a header against). A name that does not exist is
// left to the reader, which says why it cannot open it.
void checkRegularFile(const char* input) {
  struct stat status {};
  if (::stat(input, &status) != 0 || S_ISREG(status.st_mode)) return;
  const char* kind = S_ISDIR(status.st_mode)                              ? "a folder"
                     : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                     : S_ISFIFO(status.st_mode)                           ? "a FIFO"
                                                                          : "a socket";
  throw ConvertError(std::string("not a regular file but ") + kind);
}

// What the refused input is, when its first bytes are the signature of a
// picture format that another converter reads: "; this is a PNG picture"
// ("an AVIF picture").
// Empty when it is not, or cannot be read.
std::string otherFormatNote(const char* input, const char* programName) {
  struct stat status {};
  if (::stat(input, &status) != 0 || !S_ISREG(status.st_mode)) return "";
  const int fd = ::open(input, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  uint8_t bytes[kSignatureBytes];
  const size_t have = readFully(fd, bytes, sizeof bytes).bytes;
  ::close(fd);
  const char* format = formatOfSignature(bytes, have);
  if (format == nullptr || programReadsFormat(programName, format)) return "";
  const bool vowel = std::strchr("AEIOU", format[0]) != nullptr;
  return std::string(vowel ? "; this is an " : "; this is a ") + format + " picture";
}

// AddressSanitizer reserves terabytes of address space for its shadow
// memory: a sanitizer build cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// The address space the process was held to (0: none set here).
int64_t gAddressSpaceLimit = 0;

// Holds the process to the address space a file of its size may take
// (addressSpaceBudget, limits.h), or to less when the caller already set
// less. A decoder that asks for more then gets no memory, which the reader
// refuses as a lack of memory, instead of taking the machine's. The C
// library's allocator keeps a few arenas only, each a reservation of 64 MB
// of address space, where the decoders' threads would make one each.
void holdAddressSpace(const char* input) {
  struct stat status {};
  if (!kAddressSpaceLimitWorks || ::stat(input, &status) != 0) return;
  mallopt(M_ARENA_MAX, 2);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  const int64_t budget = addressSpaceBudget(int64_t(status.st_size));
  if (limit.rlim_cur != RLIM_INFINITY && int64_t(limit.rlim_cur) <= budget) return;
  if (limit.rlim_max != RLIM_INFINITY && int64_t(limit.rlim_max) < budget) return;
  limit.rlim_cur = rlim_t(budget);
  if (setrlimit(RLIMIT_AS, &limit) == 0) gAddressSpaceLimit = budget;
}

// A reason that speaks of a lack of memory says what the converter may use.
std::string withMemoryBound(std::string reason) {
  if (gAddressSpaceLimit == 0 || reason.find("not enough memory") == std::string::npos) {
    return reason;
  }
  return reason + " (a converter may use " + std::to_string(gAddressSpaceLimit >> 20) +
         " MB of address space for a file of this size)";
}

void convert(const char* input, const char* output, Reader reader) {
  checkRegularFile(input);
  holdAddressSpace(input);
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
    reason = e.what() != nullptr && *e.what() != '\0' ? e.what() : "conversion failed";
  } catch (...) {
    reason = "conversion failed for an unknown reason";
  }
  reason = withMemoryBound(reason) + otherFormatNote(input, programName);
  const std::string line = reasonLine(programName, input, reason);
  std::fputs(line.c_str(), stderr);
  return kExitFailed;
}

}  // namespace kantero::convert
