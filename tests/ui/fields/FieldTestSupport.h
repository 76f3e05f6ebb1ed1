#pragma once

#include "tests/ui/controls/ControlTestSupport.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/TextInputDispatcher.h"
#include "engine/scene/text/BMFontConfiguration.h"

#include <string>

// A control test whose bitmap-font labels use a baked ASCII font as the current language's font, and
// whose typing goes through the text-input dispatcher as the window delivers it.
class FieldTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        engine::FileUtils::instance()->addSearchPath(QUILLOW_FIXTURES "/fonts/baked/");
        engine::engineHooks().localizedFontFile = [] { return std::string("dejavu-sans-24.fnt"); };
    }
    void TearDown() override {
        engine::FileUtils::instance()->removeSearchPath(QUILLOW_FIXTURES "/fonts/baked/");
        engine::purgeFontConfigurations();
        ControlTest::TearDown();
    }

    static void type(const std::string& text) {
        engine::TextInputDispatcher::instance()->dispatchInsertText(text.data(),
                                                                    static_cast<int>(text.size()));
    }
    // Every character on its own, as keys are typed.
    static void typeEach(const std::string& text) {
        for (char c : text)
            type(std::string(1, c));
    }
    static void backspace() { engine::TextInputDispatcher::instance()->dispatchDeleteBackward(); }
    static void enter() { type("\n"); }
};
