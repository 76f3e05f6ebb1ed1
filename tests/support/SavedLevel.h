#pragma once

// A level file as the program left it, read once the program has ended into a world of the test's
// own: the roads look at what a level maker's save holds after the run, never in the middle of it
// (a world built then would become the program's current one).
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/support/FileText.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class SavedLevel {
public:
    explicit SavedLevel(const std::filesystem::path& file)
        : m_world(std::make_unique<World>(nullptr, &m_renderer, new LevelInfo())) {
        const std::string bytes = readFileText(file.string());
        ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        m_read = !bytes.empty() && m_world->m_level->load(buffer, false) == 0;
    }
    // Whether the file was there and loaded whole.
    bool read() const { return m_read; }
    const World& world() const { return *m_world; }

private:
    NullWorldRenderer m_renderer;
    std::unique_ptr<World> m_world;
    bool m_read = false;
};
