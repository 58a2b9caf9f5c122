// SPDX-License-Identifier: Apache-2.0
// The picture formats the printer application takes, by MIME type: every
// format kantero reads through a converter, each printed through kantero's
// own picture path (picture_job.h). And the type of a document that a
// client sent as application/octet-stream, by its first bytes.
#pragma once

#include <cstddef>
#include <span>

#include "picture/formats.h"

namespace kantero {

struct PictureType {
  const char* mimeType;   // "image/jpeg"
  const char* extension;  // the extension kantero knows the format by (formats.h)
};

// Every picture type, each with a format of formats.h.
std::span<const PictureType> pictureTypes();

// The format of a type of pictureTypes(); nullptr for any other type.
const PictureFormat* pictureFormatOf(const char* mimeType);

// The MIME type of a document that starts with header[0 .. size-1]: one
// of pictureTypes(), or streamType for the printer's own byte stream (it
// starts with the reset ESC @); nullptr when the bytes are none of these
// (PAPPL then tries its own types).
const char* typeOfDocument(const unsigned char* header, size_t size, const char* streamType);

}  // namespace kantero
