// SPDX-License-Identifier: Apache-2.0
#include "common/messages.h"

#include <cstddef>

namespace kantero {
namespace {

const char* const kUtf8Texts[] = {
#define KANTERO_MESSAGE_TEXT(id, text, english) text,
    KANTERO_MESSAGES(KANTERO_MESSAGE_TEXT)
#undef KANTERO_MESSAGE_TEXT
};

const char* const kEnglishTexts[] = {
#define KANTERO_MESSAGE_ENGLISH(id, text, english) english,
    KANTERO_MESSAGES(KANTERO_MESSAGE_ENGLISH)
#undef KANTERO_MESSAGE_ENGLISH
};

// Made at build time from the same list (make_shift_jis.cpp).
const char* const kShiftJisTexts[] = {
#include "common/shift_jis_messages.inc"
};

static_assert(sizeof kUtf8Texts / sizeof kUtf8Texts[0] == static_cast<size_t>(MessageId::kCount));
static_assert(sizeof kEnglishTexts / sizeof kEnglishTexts[0] ==
              static_cast<size_t>(MessageId::kCount));
static_assert(sizeof kShiftJisTexts / sizeof kShiftJisTexts[0] ==
              static_cast<size_t>(MessageId::kCount));

}  // namespace

const char* messageText(MessageId id, bool utf8) {
  const int i = static_cast<int>(id);
  return utf8 ? kUtf8Texts[i] : kShiftJisTexts[i];
}

const char* messageInEnglish(MessageId id) { return kEnglishTexts[static_cast<int>(id)]; }

}  // namespace kantero
