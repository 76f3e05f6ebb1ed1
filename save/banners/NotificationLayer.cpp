#include "save/banners/NotificationLayer.h"

#include "engine/core/base/Create.h"

std::string lastNotificationSheet;

std::deque<NotificationRequest>& notificationQueue() {
    static std::deque<NotificationRequest> queue;
    return queue;
}

NotificationLayer* NotificationLayer::show(int32_t /*kind*/, const std::string& /*text*/, float /*width*/) {
    return nullptr;
}

NotificationLayer* NotificationLayer::create(int32_t kind, const std::string& text, bool attached, bool unlocked,
                                             bool newBadge, float width) {
    return engine::initAndAutorelease(new NotificationLayer(), [&](NotificationLayer* layer) {
        return layer->init(kind, text, attached, unlocked, newBadge, width);
    });
}

void NotificationLayer::preloadAchievementSheets() {}

void NotificationLayer::unloadAchievementSheets() {}

NotificationLayer::~NotificationLayer() = default;

bool NotificationLayer::init(int32_t /*kind*/, const std::string& text, bool attached, bool /*unlocked*/,
                             bool newBadge, float width) {
    if (!engine::Layer::init())
        return false;
    m_width = width;
    m_attached = attached;
    m_text = text;
    m_newBadge = newBadge;
    return true;
}

void NotificationLayer::update(float /*dt*/) {}

void NotificationLayer::onEnter() {
    engine::Layer::onEnter();
}

void NotificationLayer::onExit() {
    engine::Layer::onExit();
}
