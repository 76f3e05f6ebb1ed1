#pragma once

#include <cstdint>

namespace q {

// The type ids that the level file stores in front of every object and that the world files
// objects by. Kinds are plain integers inside a type (0 where a type has one class).
namespace ObjectType {
inline constexpr int32_t Avatar = 0;
inline constexpr int32_t Item = 1;
inline constexpr int32_t Obstacle = 2;
inline constexpr int32_t Edge = 3;
inline constexpr int32_t Background = 4;
inline constexpr int32_t ParticleEffect = 5;
inline constexpr int32_t Base = 6;
inline constexpr int32_t Checkpoint = 7;
inline constexpr int32_t EndPoint = 8;
inline constexpr int32_t LevelBorderMarker = 9;
inline constexpr int32_t BlackFiller = 10;
inline constexpr int32_t Trigger = 11;
inline constexpr int32_t Event = 12;
inline constexpr int32_t ValueSource = 13;
inline constexpr int32_t PropertyLine = 14;
inline constexpr int32_t Eyes = 15;
inline constexpr int32_t Joint = 16;
inline constexpr int32_t MultiplayerStart = 17;
inline constexpr int32_t Filter = 18;
inline constexpr int32_t Portal = 19;
inline constexpr int32_t KeyframeCamera = 20;
inline constexpr int32_t Toner = 21;
inline constexpr int32_t Magnet = 22;
inline constexpr int32_t BlowVacuum = 23;
inline constexpr int32_t ObjectEmitter = 24;
inline constexpr int32_t GravityChanger = 25;
inline constexpr int32_t TimeScape = 26;
inline constexpr int32_t Laser = 27;
inline constexpr int32_t GroupIcon = 33;
inline constexpr int32_t LabelObject = 34;
inline constexpr int32_t ForceObject = 35;
inline constexpr int32_t LinkerObject = 36;
inline constexpr int32_t Last = 36;
} // namespace ObjectType

} // namespace q
