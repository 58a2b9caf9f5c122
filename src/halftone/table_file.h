// SPDX-License-Identifier: Apache-2.0
// The data files of the photo halftone's tables (photo_weights.tsv, and
// the published table the weights were fitted from): text, one row a line,
// fields apart by blanks or tabs, lines that start with # notes, and the
// first other line the columns' names.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace kantero {

// The rows of the file after the line of names, in order; false when the
// file cannot be read.
inline bool readTableRows(const std::string& path, std::vector<std::string>& rows) {
  std::ifstream file(path);
  if (!file) return false;
  rows.clear();
  std::string line;
  bool names = true;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (names) {
      names = false;
      continue;
    }
    rows.push_back(line);
  }
  return !file.bad();
}

}  // namespace kantero
