// SPDX-License-Identifier: Apache-2.0
// Where the stream reader takes its bytes from.
//
// A ByteSource hands over the bytes of one input in order, as many at a
// time as it has, so that the reader can follow a stream as it arrives and
// never needs the whole of it. Two are provided: one over bytes already in
// memory (for the tests and the fuzzer, which can also cut them into small
// pieces to try every way a command is split), and one over an open file
// descriptor (a file, a pipe, a terminal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kantero::view {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads between 1 and room bytes into `into` (room > 0) and returns how
  // many, waiting for the first of them if need be. Returns 0 at the end of
  // the input, and also when the input cannot be read, in which case
  // `failure` is set to the reason ("Is a directory"); `failure` is left
  // alone otherwise.
  virtual size_t read(uint8_t* into, size_t room, std::string& failure) = 0;
  // The input's length when it is known in advance (a regular file), else
  // 0. Only a hint for sizing buffers; the input may turn out shorter or
  // longer.
  virtual size_t sizeHint() const { return 0; }
};

// The size bytes at bytes, handed over at most piece bytes at a time
// (piece 0: all that is left in one read). The bytes must outlive it.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* bytes, size_t size, size_t piece = 0)
      : bytes_(bytes), size_(size), piece_(piece) {}
  size_t read(uint8_t* into, size_t room, std::string& failure) override;
  size_t sizeHint() const override { return size_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t piece_;
  size_t taken_ = 0;
};

// An open file descriptor, read with read(2) as it is (retried when a
// signal interrupts it). It does not close the descriptor.
class DescriptorSource : public ByteSource {
 public:
  explicit DescriptorSource(int fd);
  size_t read(uint8_t* into, size_t room, std::string& failure) override;
  size_t sizeHint() const override { return sizeHint_; }

 private:
  int fd_;
  size_t sizeHint_ = 0;
};

}  // namespace kantero::view
