// SPDX-License-Identifier: Apache-2.0
// The CUPS picture filter as the reference for what kantero's command line
// does not offer (the photo halftone): run as CUPS runs it, on a picture
// file, without a queue's PPD (A4 and the driver's defaults).
#pragma once

#include <optional>
#include <string>

#include "support/process.h"

namespace kantero::testing {

// picturetokantero's run on `file` of MIME type contentType with the job's
// options ("Dither=Photo Density=1"); its standard output is the stream.
inline RunResult runPictureFilter(const std::string& file, const std::string& contentType,
                                  const std::string& options) {
  RunOptions run;
  run.environment["PPD"] = std::nullopt;
  run.environment["CONTENT_TYPE"] = contentType;
  return runProgram(binFolder() + "/picturetokantero", {"1", "test", "picture", "1", options, file},
                    run);
}

}  // namespace kantero::testing
