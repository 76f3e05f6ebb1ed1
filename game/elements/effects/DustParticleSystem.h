#pragma once

#include "game/elements/effects/CustomParticleSystem.h"

namespace q {

// A wide field of slowly drifting motes that twinkle: each brightens and fades twice in its life,
// up to a peak of its own.
class DustParticleSystem : public CustomParticleSystem {
public:
    static DustParticleSystem* create();

    // (integer part of amount) particles drawn through the batch node from the frame's rectangle;
    // speeds, sizes and the field scale with s. False when the pool cannot be made.
    bool initDust(engine::ParticleBatchNode* batchNode, float s, const engine::Rect& rect, float amount,
                  float speed, float size);

protected:
    // The particle's start life is kept in its radius field (unused by this system), its peak
    // brightness in its rotation-change field.
    void initCustomParticle(engine::ParticleRecord& particle) override;
    void moveParticle(engine::ParticleRecord& particle, float dt) override;
};

} // namespace q
