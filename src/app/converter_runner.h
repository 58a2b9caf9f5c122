// Running a converter program into a private temporary folder.
//
// A picture in a converter format is first turned into a KNP picture file
// by its converter program (formats.h). The KNP picture is written into a
// folder made for this run alone (never a fixed path in a shared folder),
// which is removed with everything in it when the run ends in any way:
// success, failure, or a break.
#pragma once

#include <string>

#include "common/grey_formula.h"
#include "common/screen.h"

namespace kantero {

class TempFolder {
 public:
  // Makes the folder "kantero-XXXXXX" in TMP, else TMPDIR, else /tmp (an
  // empty value counts as unset), as Linux tools do. Throws Failure with
  // "テンポラリーファイルをオープンできません。" (kExitParameter) when it cannot.
  TempFolder();
  // Removes the folder and everything in it.
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // FOLDER/KANTERO.KNP, where the converter writes.
  const std::string& knpPath() const { return knpPath_; }

 private:
  std::string folder_;
  std::string knpPath_;
};

// Finds the converter `program` (such as "JPG_ZUNO.EXE") by its exact
// name, first in the folder of the running kantero, then in
// ../libexec/kantero/ relative to that folder (the installed layout), then
// along PATH (an empty entry is the current folder); it must be an
// executable regular file. Starts it without a shell with the arguments
// "KANTERO", fileName and knpPath, with the environment kantero has and
// KANTERO_COLOURSPACE set to colourSpace (0 or 1), and waits for it. The
// screen is pushed out first, so that what the converter writes comes after
// it. True only when the converter was found, started and exited normally
// with status 0.
bool runConverter(const char* program, const std::string& fileName, const std::string& knpPath,
                  ColourSpace colourSpace, Screen& screen);

}  // namespace kantero
