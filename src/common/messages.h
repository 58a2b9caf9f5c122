// SPDX-License-Identifier: Apache-2.0
// The identities of kantero's texts, and the texts themselves in both
// encodings and in English. The list is message_list.h; the screen
// (screen.h) shows them.
#pragma once

#include "common/message_list.h"

namespace kantero {

enum class MessageId {
#define KANTERO_MESSAGE_ID(id, text, english) id,
  KANTERO_MESSAGES(KANTERO_MESSAGE_ID)
#undef KANTERO_MESSAGE_ID
      kCount
};

// The text of a message: UTF-8 when utf8 is true, Shift-JIS (code page 932)
// otherwise. Never nullptr for an id below kCount.
const char* messageText(MessageId id, bool utf8);

// What the message says, in English, with its "%s" or "%d" as in the text.
// Never nullptr for an id below kCount.
const char* messageInEnglish(MessageId id);

}  // namespace kantero
