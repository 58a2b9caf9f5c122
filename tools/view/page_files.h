// SPDX-License-Identifier: Apache-2.0
// The picture files of one kantero-view run.
//
// The name of a picture depends on how many pages the stream holds (OUTPUT
// itself for one page, OUTPUT-1.png, OUTPUT-2.png, ... for several), and a
// stream that cannot be followed writes no picture unless the user asks, but
// pages are written as the stream arrives, before either is known. So each
// picture is first written into a private folder beside OUTPUT
// (.kantero-view-XXXXXX), and publish() gives the pictures their names at
// the end: renamed into place, or copied into a name that is a device, a
// FIFO or a symbolic link, so that /dev/stdout and links are written through
// as before. A result of several pictures is put in place whole or not at
// all: a failure midway leaves the old pictures (publish()). Until then no file of the user's is
// touched; discard() (or the destructor, or SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE, which
// remove the folder before they end the program) leaves nothing behind.
//
// When OUTPUT is a device or FIFO, or its folder does not let a folder be
// made in it, the private folder is made in TMPDIR (or /tmp) instead.
//
// One PageFiles at a time per process: the signal handlers serve the one
// whose folder exists.
#pragma once

#include <cstdint>
#include <string>

#include "stream_reader.h"

namespace kantero::view {

class PageFiles {
 public:
  explicit PageFiles(std::string output);
  ~PageFiles();
  PageFiles(const PageFiles&) = delete;
  PageFiles& operator=(const PageFiles&) = delete;

  // Writes page as the next picture, width x height dots (as writePagePng
  // takes them), making the private folder first when it is the first.
  // Returns an empty string, or the message to show, which starts with the
  // name the user gave ("out.png: cannot create the file: No such file or
  // directory").
  std::string add(const Page& page, int32_t width, int32_t height);
  // Pictures written so far.
  int64_t count() const { return count_; }
  // Gives every picture written its name (finalName), then removes the
  // folder: the whole result or none of it. A name that is a folder or
  // cannot be looked at refuses the result before anything is touched;
  // names that are devices, FIFOs or links (and names on another file
  // system than the private folder) are then written into, which cannot be
  // taken back; last the other names are replaced by renames, while the
  // signals above wait, their old files kept until every rename is done and
  // put back when one fails. Returns an empty string, or the message for
  // the first picture that could not be put in place; every file that was
  // to be replaced then keeps its old content.
  std::string publish();
  // Removes the pictures not yet published and the folder.
  void discard();

  // The name picture number (1, 2, ...) gets when count pictures are
  // published: output itself when count is 1, else output with a trailing
  // ".png" (any case) dropped, then "-number.png".
  static std::string finalName(const std::string& output, int64_t number, int64_t count);

 private:
  std::string makeFolder();
  std::string picturePath(int64_t number) const;

  std::string output_;
  std::string folder_;  // empty until the first picture
  int64_t count_ = 0;
};

}  // namespace kantero::view
