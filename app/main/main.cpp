// Program entry: the game runs until its window closes.

#include "app/GameMain.h"
#include "services/data/DataFileCheck.h"

int main(int argc, char** argv) {
    // The digests the data check compares against, filled before anything runs.
    buildDataFileDigestTable();
    return runGame(argc, argv);
}
