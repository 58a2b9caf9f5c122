// WEBP_ZUNO.EXE: turns a WebP picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "WEBP_ZUNO.EXE", kantero::convert::readWebp);
}
