#pragma once

// The program: checks the data files, reads the configuration, opens the window in the configured
// display mode, runs the game until the window closes or the game ends, and shuts down what it
// started. Returns the process's exit code. The command line may ask for a level ("--level N",
// LevelLaunch.h); an argument it does not know ends the program with code 2 before anything
// starts. Reads no environment of its own. The data check compares against dataFileDigests(),
// which the caller fills first.
int runGame(int argc = 0, char** argv = nullptr);
