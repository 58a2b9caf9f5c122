// What the fault tests share beyond tests/support: the names in a folder,
// to see what a run left behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/pictures.h"
#include "support/printer_commands.h"
#include "support/process.h"
#include "support/screen_texts.h"
#include "support/temp_folder.h"

namespace kantero::testing {

// The names in a folder.
inline std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename());
  }
  return names;
}

}  // namespace kantero::testing
