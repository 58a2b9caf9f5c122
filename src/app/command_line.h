// The command line: short options and one file name, read into RunSettings.
//
// Options start with '-' or '/', then one letter (either case) and the value
// glued to it; an argument that starts with '/' and holds a second '/' (such
// as /home/me/pic.jpg) is a path, not an option. The options: -p paper 0..6,
// -x width 1..2499, -y height 1..3999, -g density 0..10, -d method 0..4,
// -s formula 0..1, -t test page 0..2, -r 0, -o X[,Y] offsets, -? usage. A
// value is read as "%d" reads it (blanks skipped, a sign, digits, the rest
// ignored) and must lie in its range; any other argument is the file name.
// Options may stand before and after the name, and a repeated option keeps
// its last value.
#pragma once

namespace kantero {

// Reads arguments 1 .. argc-1 into state.run in order. Ends the run with
// the usage text and exit code 1 when there are no arguments or at -?, and
// with the parameter error naming the argument and exit code 2 at the first
// bad one (unknown letter, bad value, a value outside 16 bits, a second file
// name, a file name longer than the platform's path limit). The -o value is
// rewritten in place, commas becoming blanks, as the error then shows it.
void readCommandLine(int argc, char** argv);

// Shows the usage text.
void showUsage();

}  // namespace kantero
