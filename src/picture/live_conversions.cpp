// SPDX-License-Identifier: Apache-2.0
#include "picture/live_conversions.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/file_names.h"

namespace kantero {
namespace {

// A slot is free, being filled by its owner, or live.
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

// Zero (free) before main runs, with no code to set them, so that the
// paths' pages stay untouched until a conversion needs its slot.
constinit std::atomic<int> folderStates[kMaxLiveConversions] = {};
char folderPaths[kMaxLiveConversions][kPathLimit + 1];
constinit std::atomic<pid_t> converters[kMaxLiveConversions] = {};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the break handler reads the slots");

// One folder level of removeFolderTree: removes what the open folder holds
// (taking ownership of folderFd), descending into folders while depth
// allows. Entries removed while the folder is being listed may make the
// listing skip others, so it is listed again as long as a pass removed
// something.
void removeContents(int folderFd, int depth) {
  constexpr int kPasses = 8;
  alignas(8) char entries[4096];
  for (int pass = 0; pass < kPasses; ++pass) {
    bool removedAny = false;
    lseek(folderFd, 0, SEEK_SET);
    for (;;) {
      const long bytes = syscall(SYS_getdents64, folderFd, entries, sizeof entries);
      if (bytes <= 0) break;
      for (long at = 0; at < bytes;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(folderFd, name, 0) == 0) {
          removedAny = true;
          continue;
        }
        if (errno != EISDIR && errno != EPERM) continue;
        if (depth > 0) {
          const int inner = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (inner >= 0) removeContents(inner, depth - 1);
        }
        if (unlinkat(folderFd, name, AT_REMOVEDIR) == 0) removedAny = true;
      }
    }
    if (!removedAny) break;
  }
  close(folderFd);
}

}  // namespace

int claimFolder(const char* pattern) {
  if (std::strlen(pattern) > static_cast<size_t>(kPathLimit)) return -1;
  for (int slot = 0; slot < kMaxLiveConversions; ++slot) {
    int expected = kFree;
    if (!folderStates[slot].compare_exchange_strong(expected, kFilling)) continue;
    std::strcpy(folderPaths[slot], pattern);
    folderStates[slot].store(kLive);
    return slot;
  }
  return -1;
}

char* folderPath(int slot) { return folderPaths[slot]; }

void releaseFolder(int slot) {
  if (slot >= 0) folderStates[slot].store(kFree);
}

int watchConverter(pid_t pid) {
  for (int slot = 0; slot < kMaxLiveConversions; ++slot) {
    pid_t expected = 0;
    if (converters[slot].compare_exchange_strong(expected, pid)) return slot;
  }
  return -1;
}

void releaseConverter(int slot) {
  if (slot >= 0) converters[slot].store(0);
}

void endEveryConversion() {
  const int savedErrno = errno;
  for (std::atomic<pid_t>& converter : converters) {
    const pid_t child = converter.load();
    if (child <= 0) continue;
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (int slot = 0; slot < kMaxLiveConversions; ++slot) {
    if (folderStates[slot].load() == kLive) removeFolderTree(folderPaths[slot]);
  }
  errno = savedErrno;
}

void removeFolderTree(const char* path) {
  constexpr int kDepth = 32;
  int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  removeContents(folder, kDepth);
  rmdir(path);
}

}  // namespace kantero
