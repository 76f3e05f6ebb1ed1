/*
 * Checks editable text fields from the first tap to the end of an edit. A field attached to the
 * text-input dispatcher receives what is typed, filters each insertion by its input kind, decimals
 * and maximum length, and reports accepted changes to the recorder. Ending the edit commits the
 * text, or restores the committed text if the field was emptied. The tests compare three things
 * that can differ: the field's text, its committed text and what its label shows. They clear the
 * shared log after the setup steps whose events do not matter.
 */
#include "tests/ui/fields/FieldTestSupport.h"

#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"
#include "ui/fields/BMFontInputLabel.h"
#include "ui/fields/TTFInputLabel.h"

#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

// A 100 × 20 field whose box is centred on (240, 160), attached for typing; the recorder hears the
// text changing (1), the keyboard offset going (32) and editing ending (256).
class InputLabelTest : public FieldTest {
protected:
    BMFontInputLabel* makeField() {
        BMFontInputLabel* field = BMFontInputLabel::create(Size(100, 20));
        // Placed as the value slider places its field: the position is kept half the width to the
        // right, so the origin, where the label and the touch box are centred, is the point given.
        field->setAnchorPoint(Point(0.5f, 0));
        field->setPosition(Point(240, 160));
        scene->addChild(field);
        // The event bits named after touches carry text events here: typing logs "r 1", while a
        // plain tap inside the field logs nothing.
        field->addTargetWithActionForControlEvents(recorder, recordEvent(),
                                                   ControlEventTouchDown | ControlEventTouchUpInside |
                                                       ControlEventValueChanged);
        return field;
    }
    std::string shown(InputLabel* field) { return field->getLabelString(); }
    // Valid only for the bitmap-font fields of makeField(); the label of a TTFInputLabel is a
    // LabelTTF, for which this cast would be wrong.
    Color3B labelColor(InputLabel* field) { return static_cast<LabelBMFont*>(field->getLabel())->getColor(); }
};

TEST_F(InputLabelTest, TypedTextPassesTheFilterOfItsKindOrNotAtAll) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t decimals;
        int32_t maximumLength;
        std::vector<std::string> typed; // each an insertion of its own
        std::string text;
    };
    // A value of −1 means no limit, for decimals as well as for length. An insertion is taken or
    // refused whole: with a maximum of 3, "ab" and then "cd" stays "ab" and is not cut to "abc". A
    // space becomes an underscore only when it is inserted alone, so "c d" keeps its space. With
    // two decimals, the 3 typed after "1.25" is dropped.
    const Case cases[] = {
        {"a refused character", InputKindText, -1, -1, {"ab", "!"}, "ab"},
        {"a paste with one refused character", InputKindText, -1, -1, {"ab!cd"}, ""},
        {"bytes beyond ASCII", InputKindText, -1, -1, {"a", "\xC3\xA9"}, "a"},
        {"white space", InputKindText, -1, -1, {"a b", "\t"}, "a b\t"},
        {"a space stored as underscore", InputKindUnderscore, -1, -1, {"a", " ", "b", "c d"}, "a_bc d"},
        {"an unknown kind", 7, -1, -1, {"a", "1"}, ""},
        {"the maximum length", InputKindText, -1, 3, {"ab", "cd"}, "ab"},
        {"up to the maximum length", InputKindText, -1, 3, {"ab", "c", "d"}, "abc"},
        {"two decimals", InputKindNumber, 2, -1, {"1", ".", "2", "5", "3"}, "1.25"},
        {"a comma as separator", InputKindNumber, 1, -1, {"2", ",", "5", "6"}, "2,5"},
        {"no decimals", InputKindNumber, 0, -1, {"1", ".", ",", "2"}, "12"},
        {"any decimals", InputKindNumber, -1, -1, {"1", ".", "2", "3", "4"}, "1.234"},
        {"one separator", InputKindNumber, -1, -1, {"1", ".", "2", ",", "."}, "1.2"},
        {"letters in a number", InputKindNumber, -1, -1, {"1", "a", "2"}, "12"},
        // The separator and the sign are only known as the last byte of what is inserted.
        {"a pasted decimal", InputKindNumber, -1, -1, {"1.5"}, ""},
        {"a pasted number ending in the sign", InputKindNumber, -1, -1, {"12-"}, "12-"},
        {"the sign toggles", InputKindNumber, 2, -1, {"5", "-"}, "-5"},
        {"the sign toggles back", InputKindNumber, 2, -1, {"5", "-", "-"}, "5"},
        {"the sign of an empty number", InputKindNumber, 2, -1, {"-", "3"}, "-3"},
    };
    for (const Case& c : cases) {
        BMFontInputLabel* field = makeField();
        field->setInputKind(c.kind);
        field->setDecimals(c.decimals);
        field->setMaximumLength(c.maximumLength);
        ASSERT_TRUE(field->attachWithIME()) << c.name;
        for (const std::string& text : c.typed)
            type(text);
        EXPECT_EQ(field->getText(), c.text) << c.name;
        // Nothing was committed before, so a field that refused everything shows an empty label
        // and no earlier text.
        EXPECT_EQ(shown(field), c.text) << c.name;
        // Detaching comes after the checks because it ends the edit and commits the text; it also
        // frees the dispatcher's single receiver for the next case's field.
        field->detachWithIME();
        field->removeFromParentWithCleanup(true);
    }
}

TEST_F(InputLabelTest, EachAcceptedInsertionSendsOneTextChange) {
    BMFontInputLabel* field = makeField();
    field->attachWithIME();
    log.clear();
    type("ab");
    type("!");
    type("c");
    // Three insertions but two events, since the refused "!" sends none.
    EXPECT_EQ(log, (Log{"r 1", "r 1"}));
    EXPECT_EQ(labelColor(field), InputLabel::kTextColor);
}

TEST_F(InputLabelTest, EnterEndsASingleLineEditWithoutInsertingAnything) {
    BMFontInputLabel* field = makeField();
    field->attachWithIME();
    type("ab");
    log.clear();
    // Each pass attaches again because the line break ended the edit before it. In "c\r" the break
    // ends the edit and the c in front of it is lost too, so the text stays "ab".
    for (const char* line : {"\n", "c\r"}) {
        field->attachWithIME();
        type(line);
        EXPECT_FALSE(field->isAttached()) << line;
        EXPECT_EQ(TextInputDispatcher::instance()->getReceiver(), nullptr) << line;
    }
    EXPECT_EQ(field->getText(), "ab");
    EXPECT_EQ(field->getCommittedText(), "ab");
    // One event for the end of each edit and no "r 1", as neither insertion changed the text.
    EXPECT_EQ(log, (Log{"r 256", "r 256"}));
    // Typing after the edit ended goes nowhere.
    type("x");
    EXPECT_EQ(field->getText(), "ab");
}

TEST_F(InputLabelTest, AMultiLineFieldKeepsLineBreaks) {
    BMFontInputLabel* field = makeField();
    field->setMultiLine(true);
    field->attachWithIME();
    type("a");
    // The same insertion that ends a single-line edit is stored here like any other character.
    type("\n");
    EXPECT_TRUE(field->isAttached());
    EXPECT_EQ(field->getText(), "a\n");
}

TEST_F(InputLabelTest, DeletingRemovesAWholeCharacter) {
    BMFontInputLabel* field = makeField();
    // Set, not typed: this field's filter takes ASCII only.
    field->setText("a\xC3\xA9\xE2\x82\xAC");
    // The text has 1 + 2 + 3 = 6 bytes but three characters. The first backspace must take three
    // bytes and the second two, or a broken UTF-8 sequence would be left behind.
    EXPECT_EQ(field->getCharacterCount(), 3);
    field->attachWithIME();
    log.clear();
    backspace();
    EXPECT_EQ(field->getText(), "a\xC3\xA9");
    backspace();
    EXPECT_EQ(field->getText(), "a");
    EXPECT_EQ(field->getCharacterCount(), 1);
    EXPECT_EQ(log, (Log{"r 1", "r 1"}));
}

TEST_F(InputLabelTest, AnEmptiedFieldShowsTheCommittedTextInGreyAndEndingGivesItBack) {
    BMFontInputLabel* field = makeField();
    field->setText("ab");
    field->attachWithIME();
    backspace();
    backspace();
    backspace(); // nothing left to delete
    EXPECT_EQ(field->getText(), "");
    // The label and the text part ways here: the label shows the committed "ab" as a placeholder
    // while the text is empty, so the label cannot be used to read the value.
    EXPECT_EQ(shown(field), "ab");
    EXPECT_EQ(labelColor(field), InputLabel::kPlaceholderColor);
    log.clear();
    // Ending the edit on an empty text does not commit the emptiness: "ab" returns as the text,
    // with the end event but no text change.
    field->detachWithIME();
    EXPECT_EQ(field->getText(), "ab");
    EXPECT_EQ(field->getCommittedText(), "ab");
    EXPECT_EQ(labelColor(field), InputLabel::kTextColor);
    EXPECT_EQ(log, (Log{"r 256"}));
}

TEST_F(InputLabelTest, EndingAnEditCommitsTheTypedText) {
    BMFontInputLabel* field = makeField();
    // A null text leaves the field empty with "7" as its placeholder. Typing then starts from
    // nothing, which gives "42" and not "742".
    field->setTextAndPlaceholder(nullptr, "7");
    EXPECT_EQ(shown(field), "7");
    EXPECT_EQ(labelColor(field), InputLabel::kPlaceholderColor);
    field->attachWithIME();
    type("42");
    field->detachWithIME();
    EXPECT_EQ(field->getCommittedText(), "42");
    EXPECT_EQ(shown(field), "42");
}

// One touch on a field, idle or editing (attached after a tap inside), inside its box (up to 50
// points either side of x 240 and 10 of y 160) or outside it.
TEST_F(InputLabelTest, TouchCases) {
    // Local names, so that the table stays short; the loop turns them into the dispatcher's
    // phases.
    enum Kind { Began, Ended, Cancelled };
    struct Step {
        Kind kind;
        float x, y;
    };
    // The box ends at x 290 and y 170, so (289, 169) is just inside and x 292 just outside. Where
    // the touch ends decides: lifting outside ends an edit even if the touch began inside, while a
    // cancelled touch changes nothing, wherever it is.
    const struct {
        const char* name;
        bool editing;
        bool editable;
        std::vector<Step> steps;
        bool attached;
        Log events;
    } cases[] = {
        {"a tap inside", false, true, {{Began, 289, 169}, {Ended, 289, 169}}, true, {}},
        {"a tap ending outside", false, true, {{Began, 240, 160}, {Ended, 292, 160}}, false, {}},
        {"a cancelled tap", false, true, {{Began, 240, 160}, {Cancelled, 240, 160}}, false, {}},
        {"a tap inside a field not editable by taps",
         false,
         false,
         {{Began, 240, 160}, {Ended, 240, 160}},
         false,
         {}},
        {"editing, a tap inside", true, true, {{Began, 240, 160}, {Ended, 240, 160}}, true, {}},
        {"editing, a tap outside", true, true, {{Began, 292, 160}, {Ended, 292, 160}}, false, {"r 256"}},
        {"editing, a tap ending outside",
         true,
         true,
         {{Began, 240, 160}, {Ended, 292, 160}},
         false,
         {"r 256"}},
        {"editing, a cancelled tap", true, true, {{Began, 240, 160}, {Cancelled, 292, 160}}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontInputLabel* field = makeField();
        // The edit is started by a real tap, which needs the field to be editable, so the case's
        // own setting is applied only afterwards.
        if (c.editing)
            tap(240, 160);
        ASSERT_EQ(field->isAttached(), c.editing);
        field->setEditable(c.editable);
        log.clear();
        for (const Step& step : c.steps) {
            const int32_t phase = step.kind == Began   ? TouchDispatcher::Began
                                  : step.kind == Ended ? TouchDispatcher::Ended
                                                       : TouchDispatcher::Cancelled;
            touchAt(phase, step.x, step.y);
        }
        EXPECT_EQ(field->isAttached(), c.attached);
        // The field's own flag and the dispatcher's receiver have to agree, or typed text would go
        // to a field that thinks it is idle.
        EXPECT_EQ(TextInputDispatcher::instance()->getReceiver() == field, c.attached);
        EXPECT_EQ(log, c.events);
        field->detachWithIME();
        field->removeFromParent();
        EXPECT_FALSE(dispatcher()->hasDelegate(field)) << "a removed field takes no more touches";
    }
}

TEST_F(InputLabelTest, TheHitMarginWidensTheTouchBox) {
    BMFontInputLabel* field = makeField();
    // Without the margin the box would stop at x 290 and y 170, and the tap at (339, 179) would
    // miss it.
    field->setHitMargin(0.5f);
    // The box grows by half its size to the right and top: to x 340 and y 180.
    tap(240 + 99, 160 + 19);
    EXPECT_TRUE(field->isAttached());
}

TEST_F(InputLabelTest, TheTouchesOfAFieldReachTheControlsBelowIt) {
    makeField();
    addLowerReceiver();
    // Unlike the selection menu, a field does not keep a touch on it to itself: the receiver below
    // hears the same press.
    began(240, 160);
    EXPECT_EQ(log, (Log{"lower began"}));
}

TEST_F(InputLabelTest, ATrueTypeFieldTakesEveryByte) {
    TTFInputLabel* field = TTFInputLabel::createWithText("Name", Size(120, 30));
    ASSERT_NE(field, nullptr);
    scene->addChild(field);
    // The text given at creation is only a placeholder: the label shows it, but the field's text
    // and character count start empty.
    EXPECT_EQ(static_cast<LabelTTF*>(field->getLabel())->getText(), "Name");
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(field->getCharacterCount(), 0);
    // The limit counts characters and not bytes: "!é" is two characters in three bytes, "ab"
    // brings it to four characters in five bytes, and "c" is refused.
    field->setMaximumLength(4);
    field->attachWithIME();
    type("!\xC3\xA9");
    type("ab");
    type("c");
    EXPECT_EQ(field->getText(), "!\xC3\xA9"
                                "ab");
}

} // namespace
