#pragma once

// Installs what the world's lower libraries ask of the simulation: the marker completion that ends
// every level load (LevelFile::afterLoadHooks), the checkpoint made current when one is added, and
// the shape services. Run once at start-up, before the first level is read; running it again changes
// nothing.
void registerWorldSimulation();

// The shape lists' collision shapes for the objects below the physics that keeps them (the world's
// services attachShape and shapeAnchor); part of registerWorldSimulation.
void registerShapeServices();
