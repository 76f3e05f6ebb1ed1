/*
 * Checks how an effects XML becomes a registry of emitter dictionaries and live limits, how one
 * effect is spawned through a target, and how resource paths are put together. The fixture parses
 * its XML and points the file search at the fixture folder; a registry built from the root node
 * then loads the property lists and may edit that same tree. Limits are keyed by node pointer, so
 * they must be looked up through the document the registry was built from. The last test runs the
 * same constructor over the sample data set.
 */
#include "services/particles/ParticleEffectRegistry.h"
#include "engine/core/files/FileUtils.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Effects over the engine's particle fixtures ("particles/<name>.plist").
const char kEffects[] = R"(<effects folder="particles">
  <twin maxPoor="3" maxMedium="5">
    <emitter filename="gravity.plist"/>
    <emitter filename="radius.plist"/>
  </twin>
  <dust maxPoor="3"><emitter filename="custom-dust"/></dust>
  <blast maxPoor="2">
    <explosion filename="radius.plist"/>
    <emitter filename="gravity.plist"/>
  </blast>
  <variants>
    <normal><emitter filename="gravity.plist"/><emitter filename="radius.plist"/></normal>
    <light><emitter filename="radius.plist"/></light>
  </variants>
  <broken><emitter filename="missing.plist"/><emitter filename="gravity.plist"/></broken>
</effects>)";

class ParticleRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        m_paths = engine::FileUtils::instance()->getSearchPaths();
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_FIXTURES) + "/"});
        // sizeof counts the closing zero of the literal, which rapidxml needs to find the end of
        // the text. The copy is needed because parsing writes terminators into the buffer.
        text.assign(kEffects, kEffects + sizeof(kEffects));
        document.parse<0>(text.data());
    }
    void TearDown() override { engine::FileUtils::instance()->setSearchPaths(m_paths); }
    XmlNode* effect(const char* name) { return document.first_node()->first_node(name); }

    // Node names and attribute values point into this buffer, so it must stay unchanged while the
    // document is in use. Declared first, it is destroyed after the document.
    std::vector<char> text;
    rapidxml::xml_document<char> document;

private:
    std::vector<std::string> m_paths;
};

TEST_F(ParticleRegistryTest, LiveLimitsByDeviceClass) {
    // The limits before the light are absent, so they are 1000 × the emitters loaded.
    struct Case {
        // In these cases class 0 multiplies maxPoor and class 1 maxMedium by the emitters loaded,
        // while class 2 gives 1000 for each of them.
        int32_t performanceClass;
        const char* effect;
        int32_t limit;
        int32_t beforeLight;
    };
    // "twin" loads two emitters: 2 × 1000 = 2000, 2 × 5 = 10 and 2 × 3 = 6. "dust" names no
    // property list and gets 0 despite its maxPoor. "broken" counts just the emitter whose file
    // exists. "blast" loses its explosion at class 0, leaving 1 × 2 = 2.
    const Case cases[] = {
        {2, "twin", 2000, 2000},   {1, "twin", 10, 2000}, {0, "twin", 6, 2000},
        {2, "dust", 0, 0},         {0, "dust", 0, 0},     {2, "variants", 1000, 1000},
        {2, "broken", 1000, 1000}, {0, "blast", 2, 1000}, {2, "blast", 2000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.performanceClass << " " << c.effect);
        // Parses the XML afresh, because a registry of class 0 removes explosion nodes from the
        // tree. Without this the last case would find one emitter in "blast" and get 1000 instead
        // of 2000.
        SetUp();
        ParticleEffectRegistry registry(document.first_node(), c.performanceClass);
        EXPECT_EQ(registry.liveLimits.at(effect(c.effect)), c.limit);
        EXPECT_EQ(registry.liveLimitsBeforeLight.at(effect(c.effect)), c.beforeLight);
    }
}

TEST_F(ParticleRegistryTest, PoorDevicesDropTheExplosionPartAndUnloadableListsAreSkipped) {
    ParticleEffectRegistry registry(document.first_node(), 0);
    EXPECT_EQ(effect("blast")->first_node("explosion"), nullptr);
    EXPECT_NE(registry.system("particles/gravity.plist"), nullptr);
    EXPECT_NE(registry.system("particles/radius.plist"), nullptr);
    EXPECT_EQ(registry.system("particles/missing.plist"), nullptr);
    // Systems are stored once per path: several effects share the two files, and the missing one
    // leaves no entry, not even a null one.
    EXPECT_EQ(registry.systems.size(), 2u);
    for (const auto& [hash, dictionary] : registry.systems) {
        EXPECT_NE(dictionary, nullptr);
    }
}

TEST(ParticlePathHashTest, MixesEveryByte) {
    EXPECT_EQ(particlePathHash(""), 0u);
    // From a start of 0 the first byte is added to the constant, giving 0x9E377A1A for "a".
    EXPECT_EQ(particlePathHash("a"), 0x9E3779B9u + 97u);
    EXPECT_NE(particlePathHash("ab"), particlePathHash("ba"));
}

TEST(SpawnParticleEffectTest, SpawnsTheEmittersLastFirst) {
    // Static and writable, since the global document is parsed in place and keeps pointers into
    // this array until it is cleared below.
    static char text[] = "<folder><trail><a/><b/><c/></trail></folder>";
    particleEffectsDocument.parse<0>(text);
    // A target that lets the effect in when allowed and keeps the names of the emitters it was given.
    struct Recorder final : EffectSpawnTarget {
        bool canSpawnEffect(const XmlNode*) override { return allowed; }
        void spawnEmitter(const XmlNode*, const XmlNode* emitter, float, float) override {
            order.emplace_back(emitter->name());
        }
        bool allowed = false;
        std::vector<std::string> order;
    } target;
    EXPECT_FALSE(spawnParticleEffect(target, "trail", 1.0f, 2.0f));
    EXPECT_TRUE(target.order.empty());
    target.allowed = true;
    // An unknown name returns false even though the target would allow the effect.
    EXPECT_FALSE(spawnParticleEffect(target, "none", 1.0f, 2.0f));
    EXPECT_TRUE(spawnParticleEffect(target, "trail", 1.0f, 2.0f));
    EXPECT_EQ(target.order, (std::vector<std::string>{"c", "b", "a"}));
    particleEffectsDocument.clear();
}

TEST(ResourcePathTest, PrefixesTheFolder) {
    EXPECT_EQ(audioPath("a.ogg"), "audio/a.ogg");
    EXPECT_EQ(shaderPath("s.fsh"), "shaders/s.fsh");
    EXPECT_EQ(fontPath("f.fnt"), "fonts/f.fnt");
}

} // namespace

namespace {

// Every emitter of the sample data set has its property list.
TEST(SampleParticleEffectsTest, EveryEmitterLoads) {
    const std::string folder = std::string(QUILLOW_FIXTURES) + "/../../data/Resources/";
    std::ifstream in(folder + "particle_effects.xml", std::ios::binary);
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file carries no closing zero, and rapidxml reads until it meets one.
    text.push_back('\0');
    rapidxml::xml_document<char> document;
    document.parse<0>(text.data());
    const std::vector<std::string> paths = engine::FileUtils::instance()->getSearchPaths();
    engine::FileUtils::instance()->setSearchPaths({folder});
    ParticleEffectRegistry registry(document.first_node(), 2);
    engine::FileUtils::instance()->setSearchPaths(paths);
    EXPECT_EQ(registry.systems.size(), 13u);
    for (const auto& [effect, limit] : registry.liveLimits) {
        // An effect drawn only by the game's own systems (the end pipe's stream) loads no file and
        // is never spawned by name: its limit is 0.
        bool fileless = true;
        for (const auto* emitter = effect->first_node(); emitter; emitter = emitter->next_sibling()) {
            const auto* file = emitter->first_attribute("filename");
            // One child without a "custom-" file name settles it. A child with no filename at all,
            // such as a group of emitters, also counts as not fileless, and the null check keeps
            // it from being read.
            fileless &= file && std::string(file->value()).rfind("custom-", 0) == 0;
        }
        if (fileless) {
            EXPECT_EQ(limit, 0) << effect->name();
        } else {
            // At class 2 a single loaded emitter already gives 1000, so less means that none of
            // the effect's files loaded.
            EXPECT_GE(limit, 1000) << effect->name();
        }
    }
}

} // namespace
