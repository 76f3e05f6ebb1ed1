/*
 * Binds the layout command to the process's arguments, standard streams and exit status.
 */
#include "tools/ccbi/LayoutJson.h"

#include <iostream>

int main(int argc, char** argv) {
    return tools::runLayoutCommand(argc, argv, std::cout, std::cerr);
}
