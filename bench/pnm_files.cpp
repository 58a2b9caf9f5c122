// SPDX-License-Identifier: Apache-2.0
#include "pnm_files.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace kantero::bench {
namespace {

// The next number of a PNM header, past blanks and # comments.
int headerNumber(std::istream& in, const std::string& path) {
  int c = in.get();
  while (c != EOF && (std::isspace(c) || c == '#')) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = in.get();
    }
    c = in.get();
  }
  int value = 0;
  bool any = false;
  while (c != EOF && std::isdigit(c)) {
    value = value * 10 + (c - '0');
    any = true;
    if (value > 1 << 20) throw std::runtime_error(path + ": a size in the header is too large");
    c = in.get();
  }
  if (!any) throw std::runtime_error(path + ": the header is cut short or damaged");
  return value;  // the one blank after the number is read
}

}  // namespace

void writePgm(const std::string& path, const GreyPicture& picture) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << picture.width << ' ' << picture.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(picture.grey.data()),
            static_cast<std::streamsize>(picture.grey.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

DotPicture readPbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  char magic[2] = {};
  in.read(magic, 2);
  if (magic[0] != 'P' || magic[1] != '4')
    throw std::runtime_error(path + ": not a binary PBM (P4)");
  DotPicture picture;
  picture.width = headerNumber(in, path);
  picture.height = headerNumber(in, path);
  if (picture.width == 0 || picture.height == 0) throw std::runtime_error(path + ": no dots");
  picture.rows.resize(static_cast<size_t>(picture.rowBytes()) * picture.height);
  in.read(reinterpret_cast<char*>(picture.rows.data()),
          static_cast<std::streamsize>(picture.rows.size()));
  if (!in) throw std::runtime_error(path + ": the dots end early");
  return picture;
}

}  // namespace kantero::bench
