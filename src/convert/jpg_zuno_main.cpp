// JPG_ZUNO.EXE: turns a JPEG picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "JPG_ZUNO.EXE", kantero::convert::readJpeg);
}
