// SPDX-License-Identifier: Apache-2.0
// Raster sinks for the converter tests: one that keeps everything it is
// given, one that also checks the order of the calls, one that hashes the
// raster as the sample manifest does; and two small checks the readers'
// tests share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/raster.h"
#include "gtest/gtest.h"
#include "support/sha256.h"

namespace kantero::testing {

// A raster as plain data: width * height pixels of bytesPerPixel(format).
struct Raster {
  convert::RasterInfo info;
  std::vector<std::vector<uint8_t>> rows;
};

// Keeps the info, every row and how often begin() and end() were called.
class CollectSink : public convert::RasterSink {
 public:
  void begin(const convert::RasterInfo& info) override {
    ++begins;
    raster.info = info;
    raster.rows.clear();
  }
  void row(const uint8_t* pixels) override {
    const size_t bytes = static_cast<size_t>(raster.info.width) *
                         static_cast<size_t>(convert::bytesPerPixel(raster.info.format));
    raster.rows.emplace_back(pixels, pixels + bytes);
  }
  void end() override { ++ends; }

  Raster raster;
  int begins = 0;
  int ends = 0;
};

// Keeps what a reader hands on, and checks as it goes that the reader calls
// begin once, then the rows, then end once after exactly height rows.
class OrderCheckingSink : public convert::RasterSink {
 public:
  void begin(const convert::RasterInfo& given) override {
    EXPECT_EQ(begins, 0);
    ++begins;
    info = given;
  }
  void row(const uint8_t* pixels) override {
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 0);
    rows.emplace_back(pixels, pixels + info.width * convert::bytesPerPixel(info.format));
  }
  void end() override {
    EXPECT_EQ(static_cast<int>(rows.size()), info.height);
    ++ends;
  }
  // All rows one after the other.
  std::vector<uint8_t> pixels() const {
    std::vector<uint8_t> all;
    for (const auto& r : rows) all.insert(all.end(), r.begin(), r.end());
    return all;
  }

  convert::RasterInfo info;
  std::vector<std::vector<uint8_t>> rows;
  int begins = 0;
  int ends = 0;
};

// The message of the ConvertError that read must end in; a test failure,
// and "", when it ends without one.
inline std::string refusalReason(const std::function<void()>& read) {
  try {
    read();
  } catch (const convert::ConvertError& error) {
    return error.what();
  }
  ADD_FAILURE() << "the picture was not refused";
  return "";
}

// The whole raster reader gives of the file at path, checked to be one
// begin(), height rows and one end(); its warnings (standard error) go to
// *warnings when asked for. A refusal is a test failure and an empty raster.
inline Raster readWithWarnings(convert::Reader reader, const std::string& path,
                               std::string* warnings = nullptr) {
  CollectSink sink;
  ::testing::internal::CaptureStderr();
  try {
    reader(path.c_str(), sink);
  } catch (const std::exception& e) {
    ::testing::internal::GetCapturedStderr();
    ADD_FAILURE() << path << " refused: " << e.what();
    return {};
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  if (warnings != nullptr) *warnings = err;
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(sink.ends, 1);
  EXPECT_EQ(static_cast<int>(sink.raster.rows.size()), sink.raster.info.height);
  return sink.raster;
}

// The reason reader gives for refusing the file at path (its warnings kept
// off the test's output); a test failure when it does not refuse, or when
// it ends the raster all the same.
inline std::string refusalOfFile(convert::Reader reader, const std::string& path) {
  CollectSink sink;
  ::testing::internal::CaptureStderr();
  std::string reason = refusalReason([&] { reader(path.c_str(), sink); });
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sink.ends, 0);
  return reason;
}

// How many files this process has open, for checking that a refusal closes
// what it opened.
inline int openDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// Feeds a whole raster to a sink: begin, every row, end.
inline void play(const Raster& raster, convert::RasterSink& sink) {
  sink.begin(raster.info);
  for (const auto& row : raster.rows) sink.row(row.data());
  sink.end();
}

// Hashes the raster expanded to 8-bit RGB, rows top first, no padding: grey
// becomes R = G = B, an index its palette colour. Counts what it was given
// so that a test can say what went wrong.
class RgbHashSink : public convert::RasterSink {
 public:
  void begin(const convert::RasterInfo& info) override {
    ++begins;
    info_ = info;
    line_.assign(static_cast<size_t>(info.width) * 3, 0);
  }
  void row(const uint8_t* pixels) override {
    ++rows;
    const size_t width = static_cast<size_t>(info_.width);
    switch (info_.format) {
      case convert::PixelFormat::kRgb: hash_.add(pixels, width * 3); return;
      case convert::PixelFormat::kGrey:
        for (size_t x = 0; x < width; ++x) {
          line_[3 * x] = line_[3 * x + 1] = line_[3 * x + 2] = pixels[x];
        }
        break;
      case convert::PixelFormat::kIndexed:
        for (size_t x = 0; x < width; ++x) {
          const uint8_t* colour = info_.palette + 3 * pixels[x];
          line_[3 * x] = colour[0];
          line_[3 * x + 1] = colour[1];
          line_[3 * x + 2] = colour[2];
        }
        break;
    }
    hash_.add(line_.data(), line_.size());
  }
  void end() override {
    ++ends;
    digest = hash_.hex();
  }

  const convert::RasterInfo& info() const { return info_; }

  int begins = 0;
  int ends = 0;
  int64_t rows = 0;
  std::string digest;  // set by end()

 private:
  convert::RasterInfo info_;
  std::vector<uint8_t> line_;
  Sha256 hash_;
};

// Hands every call on to two sinks.
class TeeSink : public convert::RasterSink {
 public:
  TeeSink(convert::RasterSink& first, convert::RasterSink& second)
      : first_(first), second_(second) {}
  void begin(const convert::RasterInfo& info) override {
    first_.begin(info);
    second_.begin(info);
  }
  void row(const uint8_t* pixels) override {
    first_.row(pixels);
    second_.row(pixels);
  }
  void end() override {
    first_.end();
    second_.end();
  }

 private:
  convert::RasterSink& first_;
  convert::RasterSink& second_;
};

}  // namespace kantero::testing
