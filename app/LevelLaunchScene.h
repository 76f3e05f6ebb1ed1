#pragma once

#include "engine/scene/node/Scene.h"

#include <cstdint>
#include <string>
#include <vector>

class LoadingLayer;

// The first scene of a level asked for on the command line. Its first frame shows the loading layer
// (the shredder, "LOADING" and a tip), for which only the interface sheet is read beforehand; once
// that frame is drawn it records how long the window waited for it among the start-up steps ("first
// level frame after entry"). On the next frame (the layer is on screen) it loads what the splash
// would have loaded on its way and hands over to the level's loading scene, which goes on showing the
// same layer: the tip stays and the time it was shown counts towards its minimum.
//
// With "--editor FILE" it hands over the same way to the loading scene that opens the editor on the
// file's level (level number 0).
class LevelLaunchScene : public engine::Scene {
public:
    static LevelLaunchScene* create(int32_t levelNumber);
    static LevelLaunchScene* createForEditor(std::vector<uint8_t> levelBytes, std::string levelName);
    ~LevelLaunchScene() override;

    void update(float dt) override;
    void visit() override;

    int32_t levelNumber() const { return m_levelNumber; }
    bool opensEditor() const { return m_editor; }
    // Whether the loads ran and the level's scene took over.
    bool handedOver() const { return m_handedOver; }
    // The layer shown until the hand-over, or null.
    LoadingLayer* loadingLayer() const { return m_layer; }

private:
    bool initWithLevel(int32_t levelNumber);

    int32_t m_levelNumber = 0;
    bool m_editor = false;
    std::vector<uint8_t> m_editorLevel;
    std::string m_editorLevelName;
    int32_t m_frames = 0;
    bool m_handedOver = false;
    bool m_firstFrameTimed = false;
    LoadingLayer* m_layer = nullptr;
};
