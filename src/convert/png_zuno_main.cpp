// PNG_ZUNO.EXE: turns a PNG picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "PNG_ZUNO.EXE", kantero::convert::readPng);
}
