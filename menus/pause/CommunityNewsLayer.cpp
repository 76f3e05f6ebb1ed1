/*
 * Creates the news popup as an autoreleased layer set up by name alone; the feed number is
 * ignored.
 */
#include "menus/pause/CommunityNewsLayer.h"

#include "engine/core/base/Create.h"

CommunityNewsLayer* CommunityNewsLayer::create(int32_t) {
    return engine::initAndAutorelease(new CommunityNewsLayer, [&](CommunityNewsLayer* layer) {
        return layer->initWithName("CommunityNewsLayer");
    });
}
