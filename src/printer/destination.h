// Where the printer's bytes go: the platform side of the printer channel.
//
// A Destination is one printer: a regular file, a device under /dev, a
// network printer (raw TCP) or a CUPS queue (destinations/), or the memory
// printer of the tests. The channel above it knows nothing of files or
// sockets; a destination knows nothing of commands. Each call is one
// operation of the printer port.
#pragma once

#include <cstdint>
#include <memory>

namespace kantero {

enum class Readiness {
  kReady,        // switched on and answering
  kSwitchedOff,  // not (yet) there: the channel pauses and tries again
  kUnusable,     // refused for good (access denied, no such folder)
};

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
  // The initialisation status once ready: 2 means the printer cannot be
  // used (a stopped CUPS queue); every other value is accepted.
  virtual int initialise() = 0;
  // Hands over the whole block.
  virtual BytesNotTaken write(const uint8_t* bytes, int count) = 0;
  // Called after the page eject block: close the file or finish the job so
  // that it prints. Returns false when that fails.
  virtual bool finishPage() = 0;
  // Called when the run ends before the page is finished: hands on what the
  // destination has taken but holds back, so that the rows sent so far
  // reach the printer as they would have without it. Safe to call at any
  // time, more than once, and from a signal handler.
  virtual void settle() {}
  // Writes out what the destination holds back, while the run goes on.
  // Returns false when that fails: a block not taken.
  virtual bool drain() { return true; }
};

// The destination that the value of KANTERO_PRINTER names: nullptr or ""
// the default CUPS queue, "cups:NAME" that queue, "socket://HOST[:PORT]" a
// network printer (port 9100 unless given), a path under /dev/ that device
// (never created), any other path a regular file (created or truncated when
// ready). Nothing is opened yet; the text is copied.
std::unique_ptr<Destination> destinationFor(const char* printerVariable);

}  // namespace kantero
