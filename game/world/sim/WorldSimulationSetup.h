#pragma once

// Installs what the world's lower library asks of the simulation: the marker completion that ends
// every level load (LevelFile::afterLoadHooks). Run once at start-up, before the first level is
// read; running it again changes nothing.
void registerWorldSimulation();
