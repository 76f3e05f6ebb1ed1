#pragma once

// A pack level of the online session, read into the world that plays it next.

class ByteBuffer;
class World;
class LevelStartContent;
class SaveManager;
struct OnlineLevel;

// Reads the level's bytes into the world, records the level as the last one played, and puts its
// name and, in a story game, its missions on it. False when the bytes do not read as a level (the
// world is then made ready for another load) or a story level's missions are missing.
bool loadSessionLevel(World& world, LevelStartContent& online, SaveManager& save, const OnlineLevel& level,
                      ByteBuffer bytes);
