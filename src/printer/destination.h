// Where the printer's bytes go: the platform side of the printer channel.
//
// A Destination is one printer: a regular file, a device under /dev, a
// network printer (raw TCP), a CUPS queue, standard output
// (destinations/), or the memory printer of the tests. The channel above it
// knows nothing of files or sockets; a destination knows nothing of
// commands. Each call is one operation of the printer port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kantero {

enum class Readiness {
  kReady,        // switched on and answering
  kSwitchedOff,  // not (yet) there: the channel pauses and tries again
  kUnusable,     // refused for good (access denied, no such folder)
};

// The initialisation statuses of a printer: ready, and refused (a stopped
// CUPS queue). Any status but kStatusUnusable is accepted.
constexpr int kStatusReady = 0;
constexpr int kStatusUnusable = 2;

// What a write leaves behind: the bytes of the block the printer did not
// take, 0 when it took them all.
struct BytesNotTaken {
  int count = 0;
};

class Destination {
 public:
  virtual ~Destination() = default;
  // One readiness attempt: open the file or device, connect, find the queue.
  virtual Readiness attempt() = 0;
  // The initialisation status once ready: kStatusUnusable means the
  // printer cannot be used (a stopped CUPS queue); every other value is
  // accepted.
  virtual int initialise() = 0;
  // Hands over the whole block.
  virtual BytesNotTaken write(const uint8_t* bytes, int count) = 0;
  // Called after the page eject block: close the file or finish the job so
  // that it prints. Returns false when that fails.
  virtual bool finishPage() = 0;
  // Called when the run ends before the page is finished (a failure, a
  // break): a destination that holds the page back drops it (a printer file
  // is left as it was), one that writes as it goes hands on what it has
  // taken. Safe to call at any time, more than once, and from a signal
  // handler.
  virtual void abandon() {}
  // Writes out what the destination holds back, while the run goes on.
  // Returns false when that fails: a block not taken.
  virtual bool drain() { return true; }

  // The title of the job, for a destination that keeps one (a CUPS job).
  virtual void nameJob(const std::string& title) { (void)title; }
  // True when the destination writes into the file at path (the same file,
  // through any link), so that printing would destroy it.
  virtual bool writesInto(const std::string& path) const {
    (void)path;
    return false;
  }

  // The destination as the user named it ("/dev/usb/lp0",
  // "socket://printer:9100", "cups:office"), for the lines that say why.
  virtual std::string name() const = 0;
  // Why the last attempt, initialisation, write or finish did not succeed,
  // in English, as Linux tools say it ("Permission denied", "the queue is
  // stopped").
  virtual std::string problem() const = 0;
};

// The destination that the value of KANTERO_PRINTER names: nullptr or ""
// the default CUPS queue, "cups:NAME" that queue, "socket://HOST[:PORT]" a
// network printer (port 9100 unless given), "-" standard output, any other
// path a file: a device (a path under /dev/ that is no regular file, or any
// special file), opened and never created, or a regular file, written whole
// or not at all (file_destination.cpp). Nothing is opened yet; the text is
// copied.
std::unique_ptr<Destination> destinationFor(const char* printerVariable);

// True when the value of KANTERO_PRINTER names standard output, which then
// carries the stream and no text.
bool isStandardOutput(const char* printerVariable);

}  // namespace kantero
