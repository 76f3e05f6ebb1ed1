#pragma once

#include "tests/support/SceneTestSupport.h"

#include "engine/scene/menus/MenuItem.h"

#include <string>

// Notes every item that activates it, as "activated <tag>".
class ActivationRecorder : public engine::Object {
public:
    explicit ActivationRecorder(Log* log) : log(log) {}
    void onItem(engine::Object* item) {
        log->push_back("activated " + std::to_string(static_cast<engine::Node*>(item)->getTag()));
    }
    Log* log;
};

// A plain menu item (autoreleased) of the given size and tag that activates the recorder.
inline engine::MenuItem* recordingItem(ActivationRecorder* recorder, int32_t tag, const engine::Size& size) {
    auto* item = new engine::MenuItem();
    item->initWithTarget(recorder, static_cast<engine::MenuSelector>(&ActivationRecorder::onItem));
    item->setContentSize(size);
    item->setTag(tag);
    item->autorelease();
    return item;
}
