// Does nothing, but links the libraries kantero links, so that its peak
// memory is the floor kantero's is measured against.
#include <cups/cups.h>

int main(int argc, char**) { return argc > 99 ? static_cast<int>(cupsLastError()) : 0; }
