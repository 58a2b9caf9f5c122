// Random-access reads of the BMP file (BmpFile in rd_bmp_parts.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "convert/rd_bmp_parts.h"

namespace kantero::convert {

// Opens a regular file, keeps its size from that moment, and serves reads by position clipped to
// that size, so readExactly detects missing bytes from the count readSome returns.
BmpFile::BmpFile(const char* path) {
  do {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat status;
  // The destructor does not run when a constructor throws, so this branch has to close the
  // descriptor itself.
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw ConvertError("not a regular file");
  }
  size_ = static_cast<uint64_t>(status.st_size);
}

BmpFile::~BmpFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t BmpFile::readSome(uint64_t offset, void* into, size_t length) const {
  if (offset >= size_) return 0;
  // Subtracting cannot wrap because offset is below size_ here; with size_ 100, offset 90 and
  // length 20, length becomes 10.
  if (length > size_ - offset) length = static_cast<size_t>(size_ - offset);
  auto* bytes = static_cast<uint8_t*>(into);
  size_t done = 0;
  while (done < length) {
    // pread may deliver fewer bytes than asked, so each pass resumes after the bytes already done.
    ssize_t got = ::pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ConvertError(std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (got == 0) break;  // the file has shrunk since it was measured
    done += static_cast<size_t>(got);
  }
  return done;
}

void BmpFile::readExactly(uint64_t offset, void* into, size_t length, const char* whenShort) const {
  if (readSome(offset, into, length) != length) throw ConvertError(whenShort);
}

}  // namespace kantero::convert
