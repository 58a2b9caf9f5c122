// SPDX-License-Identifier: Apache-2.0
// A private folder for one test, removed with everything in it at the end.
#pragma once

#include <string>
#include <vector>

namespace kantero::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes bytes to the file name inside the folder, replacing it.
  void write(const std::string& name, const std::string& bytes) const;
  // The whole file name inside the folder; empty when it does not exist.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Reads a whole file by path; throws when it cannot.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The names of the entries of a folder, in no particular order, to see
// what a run left behind; throws when the folder cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);

}  // namespace kantero::testing
