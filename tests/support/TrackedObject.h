#pragma once

#include "engine/core/base/Object.h"

#include <string>
#include <vector>

// An object that writes its name into a shared log when it is destroyed, and
// copies itself with a "'" appended to the name.
class TrackedObject : public engine::Object {
public:
    TrackedObject(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    ~TrackedObject() override {
        if (log)
            log->push_back(name);
    }
    engine::Object* makeCopy(engine::CopyTarget*) override { return new TrackedObject(name + "'", log); }

    std::string name;
    std::vector<std::string>* log;
};
