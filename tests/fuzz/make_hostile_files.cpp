// SPDX-License-Identifier: Apache-2.0
// make_hostile_files FOLDER [--small]: writes every hostile picture file of
// hostile_files.h into FOLDER, and FOLDER/index.tsv, one line a file: its
// name, the converter that reads it, and "refused" or "converted". --small
// leaves out the pictures of 16384 x 16384 pixels and more.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "fuzz/hostile_files.h"

// x265, which codes the HEIC tiles, keeps a few buffers to the end of the
// process; LeakSanitizer asks for this list in a sanitizer build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--small") != 0)) {
    std::fprintf(stderr, "usage: make_hostile_files FOLDER [--small]\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    std::ofstream index(folder + "/index.tsv");
    for (const auto& file : kantero::hostile::hostileFiles(argc == 2)) {
      std::ofstream out(folder + "/" + file.name, std::ios::binary);
      out.write(file.bytes.data(), std::streamsize(file.bytes.size()));
      if (!out) throw std::runtime_error("cannot write " + folder + "/" + file.name);
      index << file.name << '\t' << file.program << '\t'
            << (file.refusal != nullptr ? "refused" : "converted") << '\n';
    }
    if (!index) throw std::runtime_error("cannot write " + folder + "/index.tsv");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_hostile_files: %s\n", e.what());
    return 1;
  }
  return 0;
}
