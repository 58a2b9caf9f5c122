// GIF_ZUNO.EXE: turns a GIF picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "GIF_ZUNO.EXE", kantero::convert::readGif);
}
