#include "menus/common/CommunityShareLevelLayer.h"

#include "engine/core/base/Create.h"

CommunityShareLevelLayer* CommunityShareLevelLayer::create(const OnlineLevel&, int32_t) {
    return engine::initAndAutorelease(new CommunityShareLevelLayer, [&](CommunityShareLevelLayer* layer) {
        return layer->initWithName("CommunityShareLevelLayer");
    });
}
