// SPDX-License-Identifier: Apache-2.0
// Where the printer's bytes go: the platform side of the printer channel.
//
// A Destination is one printer: a regular file, a device under /dev, a
// network printer (raw TCP), a CUPS queue, standard output
// (destinations/), the memory printer of the tests, or the device a
// printer application is handed. The channel above it knows nothing of
// files or sockets; a destination knows nothing of commands. Each call is
// one operation of the printer port.
//
// The lifecycle of a job, which the channel follows and every destination
// honours:
//
//   attempt()          again and again while it says kSwitchedOff; kUnusable
//                      ends the job there
//   initialise()       once, when attempt() said kReady
//   write() ...        the blocks of a page, in order; drain() may come
//   finishPage()       after the page's eject block
//   (write() ... finishPage()) again for every further page
//   finishJob()        once, after the last page
//
// abandon() may come at any point instead of what remains, when the job
// ends early (a failure, a break): a destination that holds pages back
// drops them, one that writes as it goes hands on what it has taken, as
// far as the printer takes it at once. stopWaiting() may come at any point
// when the job is cancelled but may still send its last bytes (the eject
// of the page it stopped): from then on no call waits more than a moment
// for a printer that does not read. A job is the pages from one attempt to
// finishJob(): a CUPS job, one connection to a network printer, one file
// written whole.
//
// What went wrong travels in the returned values: the errno of the call
// that failed (0 when no system call lies behind it); problem() gives the
// same failure in English, with the destination's own words where it has
// more to say than the errno's text.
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

// What a write came to: the bytes of the block the printer did not take (0
// when it took them all), and the errno of the call that failed.
struct Written {
  int notTaken = 0;
  int error = 0;
};

// What draining or finishing a page or the job came to.
struct Outcome {
  bool ok = true;
  int error = 0;  // the errno of the call that failed; 0 when none did
  static Outcome done() { return {}; }
  static Outcome failed(int error) { return {false, error}; }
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
  virtual Written write(const uint8_t* bytes, int count) = 0;
  // Writes out what the destination holds back of the page so far, while
  // the job goes on. Failing means a block not taken.
  virtual Outcome drain() { return Outcome::done(); }
  // The page is complete (its eject was written): a destination that
  // writes as it goes makes sure the page has been taken as far as it can
  // tell without ending the job.
  virtual Outcome finishPage() = 0;
  // The job is complete: close the file or the connection, or hand the job
  // to the spooler, so that it prints. After it, nothing more is written.
  virtual Outcome finishJob() = 0;
  // Ends the job early (see above). Safe to call at any time, more than
  // once, and from a signal handler.
  virtual void abandon() {}
  // The job is cancelled (see above): a write that the printer does not
  // take within half a second fails as not taken (ETIMEDOUT). Safe to call
  // at any time, more than once, and from a signal handler; a destination
  // that never waits long for its printer does nothing.
  virtual void stopWaiting() {}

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
