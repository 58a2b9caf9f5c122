#include "convert/raster.h"

namespace kantero::convert {

void readPi(const char*, RasterSink&) { throw ConvertError("this picture format cannot be read yet"); }

}  // namespace kantero::convert
