#include "source/external_tables.h"

#include "common/failure.h"
#include "common/state.h"
#include "source/companion_name.h"
#include "source/dos_text.h"

namespace kantero {
namespace {

// Reads `count` numbers of 0..`highest` from the file into table.
void loadNumbers(const char* extension, int16_t* table, int count, int32_t highest,
                 MessageId openMessage, MessageId badMessage) {
  DosText file;
  if (!file.open(companionName(extension))) fail(openMessage, kExitUnusableFile);
  for (int k = 0; k < count; ++k) {
    int32_t value = 0;
    if (!file.scanNumber(&value) || value < 0 || value > highest)
      fail(badMessage, kExitUnusableFile);
    table[k] = static_cast<int16_t>(value);
  }
  file.close();
}

}  // namespace

void loadDitherFile() {
  loadNumbers(".dth", ditherMatrix.data(), 64, 63, MessageId::kDitherOpen, MessageId::kDitherBad);
}

void loadDensityFile() {
  loadNumbers(".gma", state.levelTable, 256, 255, MessageId::kGammaOpen, MessageId::kGammaBad);
}

}  // namespace kantero
