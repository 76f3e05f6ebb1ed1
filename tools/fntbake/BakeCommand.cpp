/*
 * Turns the fntbake arguments into BakeOptions, bakes the font and writes its files. run() goes
 * through the arguments once, and --chars and --range append to one shared code list. After the
 * loop it checks the required options, fills in the default characters and sorts the list, which
 * has to happen before FontBaker::bake(). Errors in the command line print the usage and give 2,
 * while baking or writing errors print only the reason and give 1.
 */
#include "tools/fntbake/BakeCommand.h"

#include "tools/fntbake/CharacterCodes.h"
#include "tools/fntbake/FntWriter.h"
#include "tools/fntbake/FontBaker.h"

#include <charconv>
#include <cstdio>

namespace tools {

namespace {

// Accepts the text only when the whole of it is one decimal number that fits an int. "12px" fails
// because parsing stops before the end, and so do empty text, spaces and a leading plus; a leading
// minus is accepted.
bool parseInt(const std::string& text, int& value) {
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    return !text.empty() && ec == std::errc() && end == last;
}

// Needs exactly four numbers. The first three end at a comma and the fourth takes all that is
// left, so "1,2,3" fails for want of a third comma and "1,2,3,4,5" fails because "4,5" is no
// number. The padding is assigned only once all four have parsed.
bool parsePadding(const std::string& text, FontPadding& padding) {
    int values[4] = {};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !parseInt(text.substr(start, comma - start), values[i])) {
            return false;
        }
        start = comma + 1;
    }
    padding = {values[0], values[1], values[2], values[3]};
    return true;
}

} // namespace

const char* BakeCommand::usage() {
    return "usage: fntbake --font <file.ttf> --size <pixels> --out <dir/name.fnt>\n"
           "               [--chars <UTF-8 text>] [--range <codes, e.g. 32-126,0xA0-0xFF>]\n"
           "               [--padding top,right,bottom,left] [--spacing <pixels>] [--face <name>]\n"
           "Without --chars or --range the printable ASCII characters 32-126 are baked.\n";
}

int BakeCommand::run(const std::vector<std::string>& args, std::ostream& err) {
    BakeOptions options;
    std::string out;
    bool haveSize = false;
    bool haveChars = false;
    std::string error;
    auto fail = [&](const std::string& message) {
        err << "fntbake: " << message << '\n' << usage();
        return 2;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            err << usage();
            return 2;
        }
        if (name.rfind("--", 0) != 0) {
            return fail("unexpected argument \"" + name + "\"");
        }
        if (i + 1 >= args.size()) {
            return fail(name + " needs a value");
        }
        // Every option past this point takes one value, and the next argument is used whatever it
        // looks like, even if it starts with "--".
        const std::string& value = args[++i];
        if (name == "--font") {
            options.fontPath = value;
        } else if (name == "--size") {
            if (!parseInt(value, options.pixelSize)) {
                return fail("bad size \"" + value + "\"");
            }
            haveSize = true;
        } else if (name == "--chars") {
            if (!CharacterCodes::addUtf8(value, options.codes, error)) {
                return fail(error);
            }
            haveChars = true;
        } else if (name == "--range") {
            if (!CharacterCodes::addRanges(value, options.codes, error)) {
                return fail(error);
            }
            haveChars = true;
        } else if (name == "--out") {
            out = value;
        } else if (name == "--padding") {
            if (!parsePadding(value, options.padding)) {
                return fail("bad padding \"" + value + "\" (expected top,right,bottom,left)");
            }
        } else if (name == "--spacing") {
            if (!parseInt(value, options.spacing)) {
                return fail("bad spacing \"" + value + "\"");
            }
        } else if (name == "--face") {
            options.faceName = value;
        } else {
            return fail("unknown option " + name);
        }
    }
    if (options.fontPath.empty() || !haveSize || out.empty()) {
        return fail("--font, --size and --out are required");
    }
    // The flag decides, not the length of the list: an empty --chars text counts as given and
    // keeps the default set out.
    if (!haveChars) {
        for (uint32_t c = 32; c <= 126; ++c) {
            options.codes.push_back(c);
        }
    }
    // BakeOptions wants its codes sorted and without duplicates, but options may overlap: --chars
    // "BA" with --range 65-67 collects 66, 65, 65, 66, 67 and leaves 65, 66, 67.
    CharacterCodes::sortUnique(options.codes);

    BakedFont font;
    // The writer runs only after a successful bake, so a font that cannot be baked writes no
    // files. Whichever step fails has set the error.
    if (!FontBaker::bake(options, font, error) || !FntWriter::writeFiles(font, out, error)) {
        err << "fntbake: " << error << '\n';
        return 1;
    }
    // A character the font lacks is only a warning; the files are written by now and the status
    // stays 0.
    for (uint32_t code : font.missing) {
        char line[80];
        std::snprintf(line, sizeof line, "fntbake: U+%04X is not in the font; left out\n",
                      static_cast<unsigned>(code));
        err << line;
    }
    return 0;
}

} // namespace tools
