// SPDX-License-Identifier: Apache-2.0
// The MIME types of the pictures that the driver prints through kantero's
// own picture path (picturetokantero), each with the extension that names
// its format in kantero's table of formats (picture/formats.h). The driver
// file's picture filter rows are written from this table by the build
// (make_driver_file), and CUPS learns the types it does not know itself
// (WebP, HEIF, AVIF, MAG, PI) from the MIME rules the package installs
// (kantero.types).
#pragma once

#include <span>

namespace kantero {

struct PictureType {
  const char* mimeType;   // as CUPS names it ("image/x-bitmap")
  const char* extension;  // a file name extension of its format ("bmp")
};

// Every picture type, in the order the driver file lists them.
std::span<const PictureType> pictureTypes();

// The extension of a picture type, compared without regard to case;
// nullptr for a type kantero does not read.
const char* extensionOfPictureType(const char* mimeType);

}  // namespace kantero
