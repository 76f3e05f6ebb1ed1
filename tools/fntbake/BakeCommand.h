#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

// The fntbake command line:
//   fntbake --font <file.ttf> --size <pixels> --out <dir/name.fnt>
//           [--chars <UTF-8 text>] [--range <codes, e.g. 32-126,0xA0-0xFF>]
//           [--padding t,r,b,l] [--spacing n] [--face "Name"]
// --chars and --range may both be given (and repeated); without either the printable ASCII
// characters 32-126 are baked.
class BakeCommand {
public:
    // `args` without the program name. Returns the exit status: 0 on success, 2 for a bad command
    // line, 1 when baking or writing fails; messages go to `err`.
    static int run(const std::vector<std::string>& args, std::ostream& err);
    static const char* usage();
};

} // namespace tools
