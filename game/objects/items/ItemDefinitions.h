#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace q {

// How a stack of items of one kind turns into an effect value: the value starts at `start`, and
// each item moves it a fraction towards `end`; `value0` is the first fraction and `value1` how fast
// the fraction itself grows towards 1.
struct ItemCurve {
    float start = 0.0f;
    float end = 0.0f;
    float value0 = 0.0f;
    float value1 = 0.0f;
};

// The curve's value after n items (n ≥ 0), in single precision.
float evaluateItemCurve(int32_t n, const ItemCurve& curve);

// One artwork piece of an item.
struct ItemAsset {
    std::string gfx;
    float posX = 0.0f;
    float posY = 0.0f;
    float scale = 1.0f;
};

namespace ItemDefs {

// The tuning of one power-up item kind from "Items.json": names, graphic and pickup material, then
// the kind's own effect parameters.
class ItemDefsBase {
public:
    virtual ~ItemDefsBase() = default;
    // Reads the base fields, then the kind's own.
    virtual void load(const Json::Value& entry);

    std::string name;
    std::string gfx;
    std::string desc;
    float density = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
};

class Heavy : public ItemDefsBase {
public:
    void load(const Json::Value& entry) override;
    ItemCurve scale;
    ItemAsset asset;
};
class Light : public Heavy {};

class Speed : public ItemDefsBase {
public:
    void load(const Json::Value& entry) override;
    ItemCurve killLineVelX;
    std::vector<ItemAsset> assets;
    float startForce = 0.0f;
    int32_t startForceTicks = 0;
};

class Slow : public ItemDefsBase {
public:
    void load(const Json::Value& entry) override;
    ItemCurve killLineVelX;
    std::vector<ItemAsset> assets;
};

class SuperBall : public ItemDefsBase {
public:
    void load(const Json::Value& entry) override;
    ItemCurve restitutionCurve;
};

class Sticky : public SuperBall {
public:
    void load(const Json::Value& entry) override;
    ItemCurve stickyDuration;
};

class FastForward : public ItemDefsBase {
public:
    void load(const Json::Value& entry) override;
    ItemCurve time;
};
class SlowMotion : public FastForward {};

class RollForward : public ItemDefsBase {
public:
    void load(const Json::Value& entry) override;
    ItemCurve roll;
};
class RollBackward : public RollForward {};

class Clone : public ItemDefsBase {
public:
    void load(const Json::Value& entry) override;
    int32_t count = 0;
    std::vector<ItemAsset> assets;
};
class SuperClone : public Clone {};

} // namespace ItemDefs

inline constexpr int32_t kItemKindCount = 12;

// The definitions by item kind (0 Heavy ... 11 SuperClone); filled by createItemDefinitions.
extern std::array<std::unique_ptr<ItemDefs::ItemDefsBase>, kItemKindCount> g_itemDefinitions;

// The shared item settings of "Items.json" ("Settings").
extern std::string g_itemGfxDef;
extern int32_t g_itemObjectCategory;
extern int32_t g_itemZOrder;

// Makes the twelve definitions with their defaults (again, when they exist).
void createItemDefinitions();
// Parses the text and loads every "Items…" array and "Settings…" object; false (nothing loaded) for
// text that is not valid JSON. Creates the definitions when they do not exist yet.
bool loadItemDefinitions(const char* text, size_t length);
// Makes the definitions and installs loadItemDefinitions as the game data's reader of "Items.json".
void installItemDefinitions();

// The definition of a kind, cast to its class.
template <typename T> const T& itemDefinition(int32_t kind) {
    return static_cast<const T&>(*g_itemDefinitions[static_cast<size_t>(kind)]);
}

} // namespace q
