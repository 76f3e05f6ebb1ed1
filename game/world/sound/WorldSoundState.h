#pragma once

class GameData;

// The world's own sound values and how they reach GameData's mixing state: the speed of play
// becomes the pitch of "playcategory" in octaves, the smoothed sound factor scales its volume,
// the game-sound switch mutes it, and the time-stop flag pauses "timescape".
struct WorldSoundState {
    float speed = 0.0f;
    float soundFactor = 1.0f;
    bool gameSound = true;
    bool timeStopped = false;

    void apply(GameData& data) const;
};
