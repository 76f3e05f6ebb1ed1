#pragma once

// A small level with checkpoints, written by a world of its own for the tests that load, play or edit
// one: border markers at x = 0 and at the right border, a checkpoint at each x given (the first the
// start, the last the end, those between middles), and the end point over the last checkpoint.
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

struct CheckpointLevel {
    // The checkpoints' x, left to right (at y = 2); at least two.
    std::vector<float> checkpoints{10.0f, 50.0f};
    float rightBorder = 60.0f;
    // Which checkpoints have their spawn point over them (at y = 1.25).
    enum class Spawns { None, AtStart, AtEach };
    Spawns spawns = Spawns::AtStart;
    int32_t mode = 0;

    ByteBuffer bytes() const {
        NullWorldRenderer renderer;
        World writer(nullptr, &renderer, new LevelInfo());
        writer.levelInfo()->setMode(gameModeFrom(mode));
        auto add = [&](q::GameObject* object, float x, float y) {
            object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
            writer.addObject(object, true, true);
            return object;
        };
        add(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
        for (size_t i = 0; i < checkpoints.size(); ++i) {
            const float x = checkpoints[i];
            auto* checkpoint =
                static_cast<q::Checkpoint*>(add(new q::Checkpoint(World::instance()), x, 2.0f));
            checkpoint->role =
                i == 0 ? q::Checkpoint::Start
                       : (i + 1 == checkpoints.size() ? q::Checkpoint::End : q::Checkpoint::Middle);
            if (spawns == Spawns::AtEach || (spawns == Spawns::AtStart && i == 0)) {
                checkpoint->spawnX = x;
                checkpoint->spawnY = 1.25f;
            }
        }
        add(new q::EndPoint(World::instance()), checkpoints.back(), 5.0f);
        add(new q::LevelBorderMarker(World::instance()), rightBorder, 5.0f);
        ByteBuffer bytes;
        EXPECT_EQ(LevelFile::save(writer, writer.m_levelObjects, bytes, false), 0);
        return bytes;
    }

    void write(const std::filesystem::path& file) const {
        const ByteBuffer level = bytes();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(level.data()), static_cast<std::streamsize>(level.size()));
    }
};
