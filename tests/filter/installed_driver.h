// SPDX-License-Identifier: Apache-2.0
// The driver as a test installs it for cupsfilter: the three filters
// (rastertokantero, picturetokantero with the converters beside it, and the
// pre-filter kanterofit) copied into a folder of the test's own, the PPDs
// compiled from the built kantero.drv naming them there by absolute path
// (CUPS runs a filter from elsewhere only so, and only when it and its
// folder belong to root and nobody else may write them), and a CUPS
// configuration whose data folder holds CUPS's own MIME rules and
// kantero.types, as the package installs it.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "filter/filter_support.h"
#include "support/converter_list.h"
#include "support/private_spooler.h"

namespace kantero::testing {

inline std::string pictureFilterProgram() { return binFolder() + "/picturetokantero"; }
inline std::string fitFilterProgram() { return binFolder() + "/kanterofit"; }

// The programs a queue of the driver runs: the filters, and the converters
// that picturetokantero finds beside itself.
inline std::vector<std::string> driverPrograms() {
  std::vector<std::string> programs = {filterProgram(), pictureFilterProgram(), fitFilterProgram()};
  for (const ConverterName& converter : kConverterNames) {
    programs.push_back(binFolder() + "/" + converter.program);
  }
  return programs;
}

inline constexpr const char* kDriverModels[] = {"kantero-300dpi.ppd", "kantero-360dpi.ppd"};

class InstalledDriver {
 public:
  InstalledDriver() {
    if (findTool("ppdc").empty() || findTool("cupsfilter").empty()) {
      problem_ = "ppdc or cupsfilter is missing (Debian: cups-ppdc, cups)";
      return;
    }
    // The filters run as the user lp under cupsd: every folder must be open.
    chmod(folder_.path().c_str(), 0755);
    for (const char* sub : {"bin", "ppd", "etc", "data", "data/mime"}) {
      mkdir(folder_.file(sub).c_str(), 0755);
    }
    for (const std::string& program : driverPrograms()) {
      const std::string copy =
          folder_.file("bin/" + std::filesystem::path(program).filename().string());
      writeFile(copy, readFile(program));
      chmod(copy.c_str(), 0755);
    }
    RunResult compiled =
        runProgram(findTool("ppdc"), {"-d", folder_.file("ppd"), KANTERO_DRIVER_FILE});
    if (compiled.exitCode != 0) {
      problem_ = "ppdc refuses the driver file: " + compiled.out + compiled.err;
      return;
    }
    for (const char* model : kDriverModels) {
      std::string ppd = folder_.read(std::string("ppd/") + model);
      for (const char* filter : {" rastertokantero\"", " picturetokantero\"", " kanterofit\""}) {
        const std::string absolute = " " + folder_.file("bin/") + (filter + 1);
        for (size_t at; (at = ppd.find(filter)) != std::string::npos;) {
          ppd.replace(at, std::strlen(filter), absolute);
        }
      }
      folder_.write(model, ppd);
      chmod(folder_.file(model).c_str(), 0644);
    }
    // CUPS's data folder with kantero.types among its MIME rules.
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/cups", failed)) {
      const std::string name = entry.path().filename().string();
      if (name != "mime") symlink(entry.path().c_str(), folder_.file("data/" + name).c_str());
    }
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/cups/mime", failed)) {
      symlink(entry.path().c_str(),
              folder_.file("data/mime/" + entry.path().filename().string()).c_str());
    }
    folder_.write("data/mime/kantero.types", readFile(KANTERO_MIME_TYPES_FILE));
    folder_.write("etc/cups-files.conf", "ServerRoot " + folder_.file("etc") + "\nDataDir " +
                                             folder_.file("data") + "\nServerBin /usr/lib/cups\n");
    if (failed) problem_ = "cannot read /usr/share/cups: " + failed.message();
  }

  // Empty when the driver is in place; otherwise why it is not.
  const std::string& problem() const { return problem_; }

  // A model's PPD, naming the filters by their absolute paths.
  std::string ppd(const char* model = kDriverModels[0]) const { return folder_.file(model); }

  // cupsfilter's output for the document in the format asked (printer/foo:
  // the printer stream), with every filter of the PPD (-e), CUPS's MIME
  // rules and kantero.types.
  RunResult cupsfilter(const std::string& document, const std::string& type,
                       const std::vector<std::string>& options = {},
                       const char* model = kDriverModels[0]) const {
    std::vector<std::string> arguments = {
        "-c", folder_.file("etc/cups-files.conf"), "-e", "-p", ppd(model), "-m", type};
    for (const std::string& option : options) {
      arguments.push_back("-o");
      arguments.push_back(option);
    }
    arguments.push_back(document);
    RunOptions run;
    run.timeLimitSeconds = 120;
    return runProgram(findTool("cupsfilter"), arguments, run);
  }

  // The programs cupsfilter would run for the document, one a line.
  std::string filtersFor(const std::string& document) const {
    return runProgram(findTool("cupsfilter"),
                      {"-c", folder_.file("etc/cups-files.conf"), "-e", "-p", ppd(), "-m",
                       "printer/foo", "--list-filters", document})
        .out;
  }

  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  std::string problem_;
};

}  // namespace kantero::testing
