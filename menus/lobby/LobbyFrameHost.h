#pragma once

// What a player's frame needs of the lobby that holds it, without knowing it: word that the frame's
// state changed, so that the lobby can offer or withdraw its start. The lobby implements it and hands
// itself to each frame it makes; a frame without a host tells no one.
class LobbyFrameHost {
public:
    virtual ~LobbyFrameHost() = default;
    virtual void frameStateChanged() = 0;
};
