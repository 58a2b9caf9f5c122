// Where the printer's bytes go: the platform side of the printer channel.
//
// A Destination is one printer: a regular file, a device under /dev, a
// network printer (raw TCP) or a CUPS queue, chosen by KANTERO_PRINTER (see
// destinationFromEnvironment), or the memory destination of the tests. The
// channel above it knows nothing of files or sockets; a destination knows
// nothing of commands. Each call maps one operation of the printer port:
#pragma once

#include <cstdint>

namespace kantero {

enum class Readiness {
  kReady,        // switched on and answering
  kSwitchedOff,  // not (yet) there: the channel pauses and tries again
  kUnusable,     // refused for good (access denied, no such folder)
};

class Destination {
 public:
  virtual ~Destination() = default;
  // One readiness attempt: open the file or device, connect, find the queue.
  virtual Readiness attempt() = 0;
  // The initialisation status once ready: 2 means the printer cannot be
  // used (a stopped CUPS queue); every other value is accepted.
  virtual int initialise() = 0;
  // Hands over the whole block; returns how many of its bytes were not
  // taken (0 when all were).
  virtual int write(const uint8_t* bytes, int count) = 0;
  // Called after the page eject block: close the file or finish the job so
  // that it prints. Returns false when that fails.
  virtual bool finishPage() = 0;
  // Called when the run ends before the page is finished: hands on what the
  // destination has taken but holds back, so that the rows sent so far
  // reach the printer as they would have without it. Must be safe to call
  // from a signal handler.
  virtual void settle() {}
  // Writes out what the destination holds back, while the run goes on.
  // Returns false when that fails: a block not taken.
  virtual bool drain() { return true; }
};

// The destination KANTERO_PRINTER names: unset or empty the default CUPS
// queue, "cups:NAME" that queue, "socket://HOST[:PORT]" a network printer
// (port 9100 unless given), a path under /dev/ that device (never created),
// any other path a regular file (created or truncated when ready). The
// object is static; the call keeps the text of the variable.
Destination& destinationFromEnvironment();

// The concrete destinations, each in a file of its own. `target` must stay
// valid while the destination is used.
Destination& fileDestination(const char* path, bool isDevice);
Destination& socketDestination(const char* hostAndPort);
Destination& cupsDestination(const char* queue);  // nullptr or "": the default queue

}  // namespace kantero
