#pragma once

#include "game/elements/effects/CustomParticleSystem.h"

namespace q {

// The stream sucked into the end pipe: particles born in a band 300 x s points behind the pull
// point (the system's origin) fly towards it, faster and faster, for 0.49 s each, at most 80 at
// once. Some engine settings mean other things here: the life variance is the start speed towards
// the pull point, the speed (with its variance) the pull, the radial acceleration variance a
// sideways start speed per axis.
class EndPipeParticleSystem : public CustomParticleSystem {
public:
    static EndPipeParticleSystem* create();

    // False, with no setting made, when the pool of 80 cannot be made.
    bool initEndPipe(engine::ParticleBatchNode* batchNode, const engine::Rect& rect, float s);

protected:
    // The particle's pull is kept in its radial acceleration field.
    void initCustomParticle(engine::ParticleRecord& particle) override;
    void moveParticle(engine::ParticleRecord& particle, float dt) override;
};

} // namespace q
