// HEIF_ZUNO.EXE: turns a HEIF (HEIC or AVIF) picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "HEIF_ZUNO.EXE", kantero::convert::readHeif);
}
