#pragma once

#include "game/player/Item.h"
#include "services/bytes/RandomGenerator.h"

#include <array>
#include <vector>

namespace engine {
class Sprite;
}

namespace q {

// The twelve power-ups. Each adds to the item only its look: the sprites it is built from and a
// small idle animation, stepped once per tick and shown between ticks. Every animated value is
// kept twice, as it is now and as it was one tick ago. Random draws come from the world's
// generator in a fixed order, because the same generator drives the level logic and replays.

// A value and its previous tick's value.
struct Animated {
    float now = 0.0f;
    float before = 0.0f;
    void keep() { before = now; }
    void set(float value) { now = before = value; }
    float shown(float wc, float wp) const { return now * wc + before * wp; }
};

// The shrink to a low scale over 101 ticks and the spring back in 3 that several kinds share.
struct ItemPulse {
    explicit ItemPulse(float lowScale, float start, bool startGrowing)
        : low(lowScale), growing(startGrowing) {
        scale.set(start);
    }
    void tick();
    // Two draws from the generator: the progress, then the direction.
    void restart(RandomGenerator& random);

    float low;
    Animated scale;
    bool growing;
    float progress = 0.0f;
};

class ItemHeavy : public Item {
public:
    ItemHeavy();
    ItemHeavy(World* world, const Position& position);
    ItemHeavy(const ItemHeavy& other);
    GameObject* clone() const override { return new ItemHeavy(*this); }
    void reset() override;
    void step() override;
    void createSprite() override;
    void syncDisplay(float wc, float wp) override;
    void toggleMirror() override;

    engine::Sprite* overlay = nullptr;
    Animated overlayOpacity;
    ItemPulse pulse{0.85f, 0.85f, true};

protected:
    // The overlay from the kind's asset (Heavy's or Light's).
    void createOverlay();
};

class ItemLight : public ItemHeavy {
public:
    ItemLight();
    ItemLight(World* world, const Position& position);
    ItemLight(const ItemLight& other);
    GameObject* clone() const override { return new ItemLight(*this); }
    int32_t kind() const override { return 1; }
    void reset() override;
    void step() override;

    // The breathing's phase; the scale lives in the pulse's scale.
    float pulsePhase = 0.0f;

private:
    void fromPhase();
};

class ItemSpeed : public Item {
public:
    ItemSpeed();
    ItemSpeed(World* world, const Position& position);
    ItemSpeed(const ItemSpeed& other);
    GameObject* clone() const override { return new ItemSpeed(*this); }
    int32_t kind() const override { return 2; }
    void reset() override;
    void step() override;
    void createSprite() override;
    void syncDisplay(float wc, float wp) override;
    void toggleMirror() override;

    std::vector<engine::Sprite*> children;
    std::vector<Animated> childBrightness;
    float wavePhase = 0.0f;

protected:
    void computeBrightness();
};

class ItemSlow : public ItemSpeed {
public:
    ItemSlow();
    ItemSlow(World* world, const Position& position);
    ItemSlow(const ItemSlow& other);
    GameObject* clone() const override { return new ItemSlow(*this); }
    int32_t kind() const override { return 3; }
    void reset() override;
    void step() override;
    void syncDisplay(float wc, float wp) override;

    std::vector<Animated> childOffsetY;
    std::vector<Animated> childRotation;
    Animated pulseScale{1.0f, 1.0f};
    Animated pulseBrightness{1.0f, 1.0f};

private:
    void compute();
};

class ItemSuperBall : public Item {
public:
    ItemSuperBall();
    ItemSuperBall(World* world, const Position& position);
    ItemSuperBall(const ItemSuperBall& other);
    GameObject* clone() const override { return new ItemSuperBall(*this); }
    int32_t kind() const override { return 4; }
    void reset() override;
    void step() override;
    void syncDisplay(float wc, float wp) override;

    bool shaking = false;
    int32_t phaseStart = 0;
    Animated brightness{1.0f, 1.0f};
    Animated shakeX;
    Animated shakeY;
    b2Vec2 shakeTarget{0.0f, 0.0f};

private:
    static float dimBrightness(int32_t t);
};

class ItemSticky : public Item {
public:
    ItemSticky();
    ItemSticky(World* world, const Position& position);
    ItemSticky(const ItemSticky& other);
    GameObject* clone() const override { return new ItemSticky(*this); }
    int32_t kind() const override { return 5; }
    void reset() override;
    void step() override;
    void syncDisplay(float wc, float wp) override;

    bool wobbling = false;
    int32_t phaseStart = 0;
    float wobblePhase = 0.0f;
    Animated pulseScale{1.0f, 1.0f};
    Animated pulseBrightness{1.0f, 1.0f};
    Animated wobbleRotation;

private:
    void pulseAt(int32_t t);
};

// FastForward and SlowMotion: a brightness flicker, fast or slow.
class ItemFastForward : public Item {
public:
    ItemFastForward();
    ItemFastForward(World* world, const Position& position);
    ItemFastForward(const ItemFastForward& other);
    GameObject* clone() const override { return new ItemFastForward(*this); }
    int32_t kind() const override { return 6; }
    void reset() override;
    void step() override;
    void syncDisplay(float wc, float wp) override;

    Animated brightness{1.0f, 1.0f};
    float flickerPhase = 0.0f;

protected:
    // The clock's factor in the flicker's sine.
    virtual float flickerRate() const { return 0.5f; }
};

class ItemSlowMotion : public ItemFastForward {
public:
    ItemSlowMotion();
    ItemSlowMotion(World* world, const Position& position);
    ItemSlowMotion(const ItemSlowMotion& other);
    GameObject* clone() const override { return new ItemSlowMotion(*this); }
    int32_t kind() const override { return 7; }

protected:
    float flickerRate() const override { return 1.0f / 30.0f; }
};

// RollForward and RollBackward: a ring of eight glows with a wave running round it, and the pulse.
class ItemRollForward : public Item {
public:
    ItemRollForward();
    ItemRollForward(World* world, const Position& position);
    ItemRollForward(const ItemRollForward& other);
    GameObject* clone() const override { return new ItemRollForward(*this); }
    int32_t kind() const override { return 8; }
    void reset() override;
    void step() override;
    void createSprite() override;
    void syncDisplay(float wc, float wp) override;

    std::array<engine::Sprite*, 8> glows{};
    std::array<Animated, 8> glowValue{};
    float wavePhase = 0.0f;
    ItemPulse pulse{0.95f, 1.0f, false};

private:
    void computeGlows();
};

class ItemRollBackward : public ItemRollForward {
public:
    ItemRollBackward();
    ItemRollBackward(World* world, const Position& position);
    ItemRollBackward(const ItemRollBackward& other);
    GameObject* clone() const override { return new ItemRollBackward(*this); }
    int32_t kind() const override { return 9; }
};

// Clone and SuperClone: eyes laid out on the main sprite that blink at random, and the pulse.
class ItemClone : public Item {
public:
    ItemClone();
    ItemClone(World* world, const Position& position);
    ItemClone(const ItemClone& other);
    GameObject* clone() const override { return new ItemClone(*this); }
    int32_t kind() const override { return 10; }
    void reset() override;
    void step() override;
    void createSprite() override;
    void syncDisplay(float wc, float wp) override;
    void toggleMirror() override;

    std::vector<engine::Sprite*> children;
    std::vector<float> childBaseScale;
    std::vector<Animated> childOpen;
    std::vector<float> childOpenTarget;
    std::vector<int32_t> childBlinkTick;
    ItemPulse pulse{0.95f, 1.0f, false};

protected:
    // The frame the assets' positions are laid out on (points).
    virtual float layoutWidth() const { return 134.0f; }
    virtual float layoutHeight() const { return 108.0f; }
    // Added to every first blink's tick.
    virtual int32_t firstBlinkDelay() const { return 0; }
    void placeChildren();

    std::vector<float> m_childPosX;
    std::vector<float> m_childPosY;
};

class ItemSuperClone : public ItemClone {
public:
    ItemSuperClone();
    ItemSuperClone(World* world, const Position& position);
    ItemSuperClone(const ItemSuperClone& other);
    GameObject* clone() const override { return new ItemSuperClone(*this); }
    int32_t kind() const override { return 11; }
    void reset() override;
    void step() override;
    void syncDisplay(float wc, float wp) override;

    Animated jitterRotation;

protected:
    float layoutWidth() const override { return 144.0f; }
    float layoutHeight() const override { return 144.0f; }
    int32_t firstBlinkDelay() const override { return 5; }
};

// A new item of the kind (0 to 11), empty as the factory makes it; null for another kind.
Item* createItemOfKind(int32_t kind);
// An item of the kind placed at the position as the editor's catalogue places it.
Item* placeItemOfKind(World* world, int32_t kind, const Position& position);

} // namespace q
