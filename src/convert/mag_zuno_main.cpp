// MAG_ZUNO.EXE: turns a MAG picture into a KNP picture file for kantero.
#include "convert/converter_main.h"

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "MAG_ZUNO.EXE", kantero::convert::readMag);
}
