// PI_ZUNO.EXE: turns a PI picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "PI_ZUNO.EXE", kantero::convert::readPi);
}
