// BMP_ZUNO.EXE: turns a BMP picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "BMP_ZUNO.EXE", kantero::convert::readBmp);
}
