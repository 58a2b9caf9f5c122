// SPDX-License-Identifier: Apache-2.0
// The last stage of every converter: writes the KNP picture file.
//
// The format itself is in common/knp_format.h and doc/knp-format.md.
//
// KnpWriter takes a grey (pixel kind 8) or indexed (pixel kind 0) raster
// with orientation 1 and a size the format can hold; it refuses RGB, any
// other orientation and any larger size with ConvertError, since the stages
// in front of it (grey_stage.h, orient.h, reduce.h) are there to deliver
// exactly that.
//
// The output file is created in begin(), not before, so that a picture the
// reader refuses leaves nothing behind. Output is buffered; a row costs a
// copy into the buffer and no allocation. A failed create or write (a missing
// folder, a full disk) is a ConvertError that names the output path and the
// system's reason.
//
// A half-written file must never look complete. When the output is a
// regular file, the writer puts zero bytes where the header goes and writes
// the real header last, after every row is on disk; a converter that dies
// midway (even by SIGKILL) leaves a file without the "ZORVIK" mark, which
// the printing program refuses. If the writer is destroyed before end() has
// finished (an exception from the reader or a stage), it closes and removes
// the regular file it created. An output that is not a regular file (a
// device, a pipe) cannot be rewound or removed: the header goes first there,
// and a failure only closes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/knp_format.h"
#include "convert/raster.h"

namespace kantero::convert {

class KnpWriter : public RasterSink {
 public:
  // path: where the file goes; the string is copied. Nothing is opened yet.
  explicit KnpWriter(const char* path);
  // Removes the output unless end() completed (see above).
  ~KnpWriter() override;
  KnpWriter(const KnpWriter&) = delete;
  KnpWriter& operator=(const KnpWriter&) = delete;

  // Creates (or truncates) the file and writes what precedes the rows.
  void begin(const RasterInfo& info) override;
  // Exactly height rows of width bytes; one more is a ConvertError.
  void row(const uint8_t* pixels) override;
  // Refuses a picture that got fewer rows than its height; then writes the
  // rest of the buffer and the header and closes the file.
  void end() override;

  // True once end() has completed: the file is whole and closed.
  bool complete() const { return complete_; }

 private:
  void put(const uint8_t* bytes, size_t length);
  void flush();
  void writeAll(const uint8_t* bytes, size_t length);
  void writeAt(const uint8_t* bytes, size_t length, int64_t offset);
  [[noreturn]] void fail(const char* what, int error);
  void discard();

  std::string path_;
  int fd_ = -1;
  bool regular_ = false;  // a regular file: header written last, removed on failure
  bool complete_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t rowsWritten_ = 0;
  uint8_t header_[kKnpHeaderBytes] = {};
  std::vector<uint8_t> buffer_;
  size_t buffered_ = 0;
};

}  // namespace kantero::convert
