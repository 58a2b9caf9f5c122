// The row pipeline that both picture sources run.
//
// It sends the vertical offset once, reads the open picture file strictly
// forward in chunks of whole rows into readBuffer, and for every output row
// i advances to source row rowMap[i] (reading and passing over the rows in
// between), converts that row into levelLine, shows the progress line and
// hands i to the row printer. After the last row it shows the end message,
// closes the file and ejects the page.
#pragma once

#include <cstdint>

#include "common/messages.h"

namespace kantero {

// Fills levelLine[0 .. printWidth-1] from the source row at `row`.
using RowConversion = void (*)(const uint8_t* row);

struct PictureSource {
  int32_t rowBytes;  // bytes of one source row
  RowConversion convertRow;
  MessageId endedMessage;      // the file ends before a needed row is complete
  MessageId readErrorMessage;  // a read fails
};

// Needs the page laid out (preparePage) and state.run.inputHandle open at
// the first byte of the first row. A needed row that the file holds only in
// part, or a row longer than readBuffer, ends the run with the ended
// message and exit code 3; a read error with the other message, also 3.
void runRowPipeline(const PictureSource& source);

}  // namespace kantero
