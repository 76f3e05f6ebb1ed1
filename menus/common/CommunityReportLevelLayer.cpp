#include "menus/common/CommunityReportLevelLayer.h"

#include "engine/core/base/Create.h"

CommunityReportLevelLayer* CommunityReportLevelLayer::create(bool) {
    return engine::initAndAutorelease(new CommunityReportLevelLayer, [&](CommunityReportLevelLayer* layer) {
        return layer->initWithName("CommunityReportLevelLayer");
    });
}
