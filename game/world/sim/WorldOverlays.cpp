// Whether play runs or an overlay covers it, and the frame-rate bookkeeping.
#include "engine/scene/node/Node.h"
#include "game/world/core/FrameRateMeter.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/config/DesktopConfig.h"
#include "services/start/StartState.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Below this average frame rate the machine is too slow for bloom.
constexpr float kBloomFrameRate = 50.0f;

// A null scene counts as having no overlay.
bool hasChildTagged(const engine::Node* scene, std::initializer_list<int32_t> tags) {
    return scene && std::any_of(tags.begin(), tags.end(),
                                [scene](int32_t tag) { return scene->findChildByTag(tag) != nullptr; });
}

} // namespace

bool World::isEditorSession() const {
    return m_editorTestPlay || m_editor;
}

// Outside the editor this is true without asking; inside it the editor decides.
bool World::isGameplayActive() const {
    return !m_editor || WorldServices::editorPlays();
}

// These five tags are all in the list of hasModalOverlay as well, so whenever this is true that
// one is true too. A tag added here should go there to keep it so.
bool World::hasAnyOverlay() const {
    return m_play.m_state == PlayState::ModalPopup || hasChildTagged(m_scene, {4, 17, 5, 18, 22});
}

bool World::hasModalOverlay() const {
    return m_play.m_state == PlayState::ModalPopup ||
           hasChildTagged(m_scene, {4,  5,  6,  7,  9,  10, 41, 43, 11, 12, 13, 14,
                                    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 42});
}

void World::disableBloomIfSlow() {
    FrameRateMeter* meter = WorldServices::frameRateMeter;
    if (!meter) {
        return;
    }
    const float average = meter->average();
    // A negative average is no measurement and changes nothing. 49.9 turns bloom off, exactly 50
    // keeps it. The choice is also written to the config, not just to the running game.
    if (average >= 0.0f && average < kBloomFrameRate) {
        bloomEnabled = 0;
        DesktopConfig* config = DesktopConfig::instance();
        config->bloom = false;
        config->save();
        DesktopConfig::firstRun = false;
    }
}

void World::recordFrameRateSample() {
    FrameRateMeter* meter = WorldServices::frameRateMeter;
    if (!meter) {
        return;
    }
    const float sample = meter->average();
    // Written as a negated test so that NaN is turned away along with negative values; either
    // would spoil the mean for good.
    if (!(sample >= 0.0f)) {
        return;
    }
    FrameRateStatistics& stats = meter->statistics();
    stats.maximum = std::max(stats.maximum, sample);
    stats.minimum = std::min(stats.minimum, sample);
    // Running mean, which needs the count from before this sample: count 2, mean 40 and a sample
    // of 55 give (80 + 55) / 3 = 45.
    stats.mean = (stats.count * stats.mean + sample) / (stats.count + 1.0f);
    stats.count += 1.0f;
    meter->restart();
}
