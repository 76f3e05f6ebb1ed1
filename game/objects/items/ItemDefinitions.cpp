/*
 * Holds the tuning of the item kinds in a global array indexed by kind and fills it from JSON
 * text. The loader walks the top-level members and hands each item entry to the definition its
 * "Id" selects, whose virtual load reads the base fields first and then its own. Small readers
 * turn missing or mistyped members into empty or zero values, so an incomplete entry still loads.
 * The array has to be created before a definition is looked up.
 */
#include "game/objects/items/ItemDefinitions.h"

#include "services/gamedata/GameData.h"

#include "platform/JsonText.h"

namespace q {

std::array<std::unique_ptr<ItemDefs::ItemDefsBase>, kItemKindCount> g_itemDefinitions;
std::string g_itemGfxDef;
int32_t g_itemObjectCategory = 0;
int32_t g_itemZOrder = 0;

// Each step blends with the current fraction and only then raises the fraction for the next item.
// With start 1, end 2, value0 0.5 and value1 0.5, one item gives 1.5 and lifts the fraction to
// 0.75, so two items give 0.25 * 1.5 + 0.75 * 2 = 1.875. No items gives start.
float evaluateItemCurve(int32_t n, const ItemCurve& curve) {
    float value = curve.start;
    float w = curve.value0;
    for (int32_t i = 0; i < n; ++i) {
        value = (1.0f - w) * value + w * curve.end;
        w = (1.0f - curve.value1) * w + curve.value1;
    }
    return value;
}

namespace {

std::string text(const Json::Value& v, const char* key) {
    // A const lookup of an absent key yields a null value, so a missing member takes the same path
    // as one of the wrong type.
    const Json::Value& member = v[key];
    return member.isString() ? member.asString() : std::string();
}

float number(const Json::Value& v, const char* key) {
    const Json::Value& member = v[key];
    return member.isNumeric() || member.isBool() ? member.asFloat() : 0.0f;
}

int32_t integer(const Json::Value& v, const char* key) {
    const Json::Value& member = v[key];
    if (member.isBool()) {
        return member.asBool() ? 1 : 0;
    }
    if (!member.isNumeric()) {
        return 0;
    }
    // A double holds every int32 exactly, so the range can be tested before the cast, which would
    // be undefined outside it. Fractions are cut towards zero: 2.9 becomes 2.
    const double d = member.asDouble();
    // Outside the int32 range: a value no kind has.
    return d >= -2147483648.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : -1;
}

ItemCurve curve(const Json::Value& entry, const char* key) {
    const Json::Value& c = entry[key];
    if (!c.isObject()) {
        // An all-zero curve evaluates to 0 for any number of items.
        return ItemCurve{};
    }
    return ItemCurve{number(c, "Start"), number(c, "End"), number(c, "Value0"), number(c, "Value1")};
}

// An asset read from the file: a missing "Scale" reads as 0.
ItemAsset asset(const Json::Value& v) {
    if (!v.isObject()) {
        // The scale is spelled out because the struct's own default is 1, not 0.
        return ItemAsset{std::string(), 0.0f, 0.0f, 0.0f};
    }
    return ItemAsset{text(v, "Gfx"), number(v, "PosX"), number(v, "PosY"), number(v, "Scale")};
}

// Adds behind whatever the vector already holds, in file order.
void appendAssets(const Json::Value& entry, std::vector<ItemAsset>& assets) {
    const Json::Value& list = entry["Assets"];
    if (!list.isArray()) {
        return;
    }
    for (const Json::Value& v : list) {
        assets.push_back(asset(v));
    }
}

bool startsWith(const std::string& name, const char* prefix) {
    return name.rfind(prefix, 0) == 0;
}

} // namespace

namespace ItemDefs {

void ItemDefsBase::load(const Json::Value& entry) {
    name = text(entry, "Name");
    gfx = text(entry, "Gfx");
    desc = text(entry, "Desc");
    const Json::Value& phys = entry["Phys"];
    // Looking up a key in a value that is neither null nor an object is an error in JsonCpp. A
    // missing "Phys" is null and sets all three to 0; any other type leaves them as they were.
    if (phys.isNull() || phys.isObject()) {
        density = number(phys, "Density");
        friction = number(phys, "Friction");
        restitution = number(phys, "Restitution");
    }
}

void Heavy::load(const Json::Value& entry) {
    ItemDefsBase::load(entry);
    scale = curve(entry, "Scale");
    const Json::Value& list = entry["Assets"];
    // Only the first asset counts; without one, a null value gives an empty asset of scale 0. The
    // q:: is needed because the member named asset hides the function.
    asset = q::asset(list.isArray() && !list.empty() ? list[0] : Json::Value());
}

void Speed::load(const Json::Value& entry) {
    ItemDefsBase::load(entry);
    killLineVelX = curve(entry, "KillLineVelX");
    appendAssets(entry, assets);
    startForce = number(entry, "StartForce");
    startForceTicks = integer(entry, "StartForceTicks");
}

void Slow::load(const Json::Value& entry) {
    ItemDefsBase::load(entry);
    killLineVelX = curve(entry, "KillLineVelX");
    appendAssets(entry, assets);
}

void SuperBall::load(const Json::Value& entry) {
    ItemDefsBase::load(entry);
    // Read from the entry itself, apart from the plain restitution number that the base takes from
    // "Phys".
    restitutionCurve = curve(entry, "Restitution");
}

void Sticky::load(const Json::Value& entry) {
    SuperBall::load(entry);
    stickyDuration = curve(entry, "StickyDuration");
}

void FastForward::load(const Json::Value& entry) {
    ItemDefsBase::load(entry);
    time = curve(entry, "Time");
}

void RollForward::load(const Json::Value& entry) {
    ItemDefsBase::load(entry);
    roll = curve(entry, "Roll");
}

void Clone::load(const Json::Value& entry) {
    ItemDefsBase::load(entry);
    count = integer(entry, "Count");
    appendAssets(entry, assets);
}

} // namespace ItemDefs

void createItemDefinitions() {
    using namespace ItemDefs;
    // The position is the item's "Id", and itemDefinition casts by it without a check, so the
    // order must match the kinds. Assigning destroys the previous definitions, and references to
    // them with it.
    g_itemDefinitions = {
        std::make_unique<Heavy>(),        std::make_unique<Light>(),      std::make_unique<Speed>(),
        std::make_unique<Slow>(),         std::make_unique<SuperBall>(),  std::make_unique<Sticky>(),
        std::make_unique<FastForward>(),  std::make_unique<SlowMotion>(), std::make_unique<RollForward>(),
        std::make_unique<RollBackward>(), std::make_unique<Clone>(),      std::make_unique<SuperClone>()};
}

bool loadItemDefinitions(const char* data, size_t length) {
    // All slots are filled together, so the first one speaks for the whole array.
    if (!g_itemDefinitions[0]) {
        createItemDefinitions();
    }
    Json::Value root;
    if (!data || !platform::parseJsonText(data, data + length, root) || !root.isObject()) {
        return false;
    }
    // getMemberNames is sorted: members are visited in key order.
    for (const std::string& member : root.getMemberNames()) {
        const Json::Value& value = root[member];
        if (startsWith(member, "Items") && value.isArray()) {
            for (const Json::Value& entry : value) {
                if (!entry.isObject()) {
                    continue;
                }
                const int32_t id = integer(entry, "Id");
                // Also drops the -1 that integer returns for an id outside the int32 range.
                if (id >= 0 && id < kItemKindCount) {
                    g_itemDefinitions[static_cast<size_t>(id)]->load(entry);
                }
            }
        } else if (startsWith(member, "Settings") && value.isObject()) {
            // Members missing here reset their setting to empty or 0, and with several "Settings"
            // objects the last in key order wins.
            g_itemGfxDef = text(value, "GfxDef");
            g_itemObjectCategory = integer(value, "ObjectCategory");
            g_itemZOrder = integer(value, "zOrder");
        }
    }
    return true;
}

void installItemDefinitions() {
    // Created up front, so lookups find default definitions even before the loader has run.
    createItemDefinitions();
    GameData::setItemDefinitionsLoader(loadItemDefinitions);
}

} // namespace q
