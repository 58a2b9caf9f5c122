// TIF_ZUNO.EXE: turns a TIFF picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "TIF_ZUNO.EXE", kantero::convert::readTiff);
}
