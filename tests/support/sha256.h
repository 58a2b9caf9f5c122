// SPDX-License-Identifier: Apache-2.0
// SHA-256 of bytes, as lower-case hex, through OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <string>

namespace kantero::testing {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void add(const void* bytes, size_t length);
  std::string hex();  // ends the hash

 private:
  void* context_;
};

std::string sha256Hex(const std::string& bytes);

}  // namespace kantero::testing
