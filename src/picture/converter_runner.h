// SPDX-License-Identifier: Apache-2.0
// Running a converter program into a private temporary folder, for every
// front end: the command line, the CUPS filters and a printer application.
//
// A picture in a converter format is first turned into a KNP picture file
// by its converter program (formats.h). The KNP picture is written into a
// folder made for this conversion alone (never a fixed path in a shared
// folder), which is removed with everything in it when the conversion is
// over in any way: success, failure, or a break (live_conversions.h).
// Several conversions may run at once, each in its own folder.
//
// A conversion may also be streamed (StreamedConversion): the converter
// writes into a FIFO at the KNP path instead of a file, and the picture is
// read as it comes, so that the page is halftoned while the converter still
// decodes. Nothing of the picture lasts then; whether it may be printed is
// known once the converter has ended (finish()).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "common/grey_formula.h"
#include "picture/byte_source.h"
#include "picture/formats.h"

namespace kantero {

class ConversionFolder {
 public:
  // Makes the folder "kantero-XXXXXX" in TMP, else TMPDIR, else /tmp (an
  // empty value counts as unset), as Linux tools do. Throws Failure with
  // "テンポラリーファイルをオープンできません。" (kExitParameter) when it cannot.
  ConversionFolder();
  // Removes the folder and everything in it.
  ~ConversionFolder();
  ConversionFolder(const ConversionFolder&) = delete;
  ConversionFolder& operator=(const ConversionFolder&) = delete;

  // FOLDER/KANTERO.KNP, where the converter writes.
  const std::string& knpPath() const { return knpPath_; }

 private:
  int slot_ = -1;  // the folder's slot among the live conversions
  std::string folder_;
  std::string knpPath_;
};

// Where the converter's own lines (its warnings and its reason for failing,
// "PNG_ZUNO.EXE: photo.png: ...") go: to this process's standard error, as
// the command line shows them, or gathered, for a front end that reports
// them its own way.
enum class ConverterLines { kToStandardError, kGathered };

// Finds the converter of `format` by its exact name, first in the folder of
// the running program, then in ../libexec/kantero/ relative to that folder
// (the installed layout), then along PATH (an empty entry is the current
// folder); it must be an executable regular file. Starts it without a
// shell with the arguments "KANTERO", picturePath and the folder's KNP
// path, and an environment of its own: this process's, with
// KANTERO_COLOURSPACE set to colourSpace (0 or 1); then waits for it. The
// converter ends when this process ends, however it ends.
//
// Returns the converter's lines when gathered (the last few kilobytes),
// else "". Throws Failure with the format's missing message
// (kExitUnusableFile) when the converter was not found, could not start,
// or did not exit with status 0; its reason names the converter and why:
// its own last line when gathered.
std::string convertPicture(const PictureFormat& format, const std::string& picturePath,
                           const ConversionFolder& folder, ColourSpace colourSpace,
                           ConverterLines lines = ConverterLines::kToStandardError);

// A converter that writes its KNP picture into a FIFO, read as it comes.
//
// The FIFO is made at the folder's KNP path and opened for reading before
// the converter starts, so the converter opens its output as a file (the
// KNP writer then writes the header first). Reading waits on the FIFO and
// on the converter's end at once (a pidfd), so a converter that ends
// without opening its output, or leaves a process behind that holds it,
// never makes the reader wait for ever. The FIFO holds up to a megabyte
// (F_SETPIPE_SZ), so the converter seldom waits for the reader.
class StreamedConversion {
 public:
  // The bytes a FIFO holds, as asked of the kernel.
  static constexpr int kPipeBytes = 1 << 20;

  // Makes and opens the FIFO, finds the converter and starts it as
  // convertPicture does, with the same failures when it is missing or
  // cannot start. Where no FIFO can be made at the KNP path, the converter
  // writes its file there, the output ends at once, and the picture is read
  // from the file after finish(), as after convertPicture.
  StreamedConversion(const PictureFormat& format, const std::string& picturePath,
                     const ConversionFolder& folder, ColourSpace colourSpace,
                     ConverterLines lines = ConverterLines::kToStandardError);
  // A converter not yet waited for (finish() was not reached) is killed
  // and waited for.
  ~StreamedConversion();
  StreamedConversion(const StreamedConversion&) = delete;
  StreamedConversion& operator=(const StreamedConversion&) = delete;

  // The converter's output as it comes, to read once, before finish():
  // readSome gives the bytes the converter wrote, waiting for more while it
  // runs, and 0 once it closed its output, or ended without opening it, or
  // ended and what still holds the FIFO wrote nothing more; -1 when a read
  // fails. The conversion must outlive it.
  std::unique_ptr<ByteSource> output();

  // Reads and drops what the converter still writes, then waits for it to
  // end. Returns its lines when gathered (the last few kilobytes), else "".
  // Throws Failure as convertPicture does when it did not exit with
  // status 0.
  std::string finish();

  // After finish(): whether the picture came through the FIFO (the
  // converter opened its output). When it did not, the FIFO is gone from
  // the KNP path, so that the path names what the converter left there, if
  // anything (a file it wrote in the FIFO's place), as after
  // convertPicture.
  bool cameThroughFifo() const { return writerSeen_; }

 private:
  class Output;

  ssize_t readOutput(uint8_t* buffer, size_t count);
  // Waits until the FIFO, the converter's lines or its end have news.
  void waitForNews();

  const PictureFormat format_;  // a copy: the caller's may be a temporary
  std::string knpPath_;
  int fifo_ = -1;
  dev_t fifoDevice_ = 0;  // which file the FIFO is, to know it again at the path
  ino_t fifoInode_ = 0;
  int pidfd_ = -1;  // -1 where the kernel has none: the end is then looked for every few ms
  pid_t pid_ = -1;
  int slot_ = -1;
  int linesFd_ = -1;
  std::string lines_;
  bool writerSeen_ = false;      // the converter opened the FIFO (it wrote, or closed it)
  bool converterEnded_ = false;  // it has exited (not yet waited for)
  bool outputEnded_ = false;
};

}  // namespace kantero
