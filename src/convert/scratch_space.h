// SPDX-License-Identifier: Apache-2.0
// Room for a picture that a stage or a reader must hold whole before it can
// hand on its first row: a picture turned by its orientation, the passes of
// an interlaced PNG.
//
// A small picture is held in memory. One larger than kMaxHeldPictureBytes
// (limits.h) goes into a file on disk that has no name (O_TMPFILE in TMPDIR,
// or /tmp), so that it is gone however the converter ends, even by SIGKILL,
// and the converter's memory stays a few megabytes whatever the picture's
// size. Either way the bytes read back are the bytes written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "convert/limits.h"

namespace kantero::convert {

class ScratchSpace {
 public:
  // bytes: how much it holds, every byte written before it is read;
  // heldBytes: the most held in memory (the tests set less).
  // Throws std::bad_alloc when memory for a small picture is short, and
  // ConvertError "cannot make a scratch file ..." (with the system's
  // reason) when no file can be made for a large one.
  explicit ScratchSpace(uint64_t bytes, int64_t heldBytes = kMaxHeldPictureBytes);
  ~ScratchSpace();
  ScratchSpace(const ScratchSpace&) = delete;
  ScratchSpace& operator=(const ScratchSpace&) = delete;

  // Writes length bytes at offset (offset + length <= bytes). Throws
  // ConvertError when the disk cannot take them (full, failing).
  void write(uint64_t offset, const uint8_t* data, size_t length);
  // Reads length bytes at offset, written before, into `into`. Throws
  // ConvertError when the file cannot be read.
  void read(uint64_t offset, uint8_t* into, size_t length) const;

  // The bytes themselves when they are held in memory; null when they are
  // on disk.
  const uint8_t* memory() const { return memory_.get(); }

 private:
  std::unique_ptr<uint8_t[]> memory_;
  int fd_ = -1;
};

}  // namespace kantero::convert
