/*
 * Runs BakeCommand on the arguments after the program name; its result is the exit status.
 */
#include "tools/fntbake/BakeCommand.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::BakeCommand::run(args, std::cerr);
}
