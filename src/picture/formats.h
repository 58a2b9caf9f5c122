// SPDX-License-Identifier: Apache-2.0
// The kinds of picture kantero prints, told apart by the file name's
// extension: one table of extension, input kind and converter. The
// converter formats' rows come from src/convert/converters.list.
#pragma once

#include "common/messages.h"

namespace kantero {

// How a picture reaches the page: read directly (raw RGB with its size
// file, or a KNP picture file), or turned into a KNP picture file by a
// converter program first (converter_runner.h).
enum class InputKind {
  kRawRgb,
  kKnp,
  kConverted,
};

struct PictureFormat {
  const char* extension;  // compared without regard to case
  InputKind kind;
  // For kConverted: the converter program, and the message shown when it
  // is missing or fails. nullptr and kCount otherwise.
  const char* converterProgram;
  MessageId converterMissing;
};

// The format of a file name by its extension (the last '.' that no ':',
// '\' or '/' follows), compared without regard to case. A name without an
// extension is raw RGB (it gains ".Q0" later). nullptr for any other
// extension.
const PictureFormat* formatOfFileName(const char* fileName);

}  // namespace kantero
