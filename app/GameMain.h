#pragma once

// The program: checks the data files, reads the configuration, opens the window in the configured
// display mode, runs the game until the window closes or the game ends, and shuts down what it
// started. Returns the process's exit code. Reads no command line and no environment of its own.
// The data check compares against dataFileDigests(), which the caller fills first.
int runGame();
