/*
 * Checks which text field receives typing and how that role passes from one field to another.
 * Fields register themselves with a single shared dispatcher when constructed and leave it when
 * destroyed. Attaching asks the new field and the current receiver for consent, and typed text
 * then goes to the receiver alone. Because the dispatcher outlives each test, a field left behind
 * as receiver would affect the next one.
 */
#include "engine/core/input/TextInputDispatcher.h"
#include "engine/core/input/TextInputDelegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A text field that agrees or refuses as told and logs what it hears.
class Field : public TextInputDelegate {
public:
    Field(std::string name, std::vector<std::string>* log, bool canAttach = true, bool canDetach = true)
        : name(std::move(name)), log(log), canAttach(canAttach), canDetach(canDetach) {}

    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { log->push_back(name + " attached"); }
    void didDetachWithIME() override { log->push_back(name + " detached"); }
    // The text is taken by byte count, not up to a terminator.
    void insertText(const char* text, int length) override {
        log->push_back(name + " insert " + std::string(text, static_cast<size_t>(length)));
    }
    void deleteBackward() override { log->push_back(name + " delete"); }

    std::string name;
    std::vector<std::string>* log;
    bool canAttach;
    bool canDetach;
};

TextInputDispatcher& dispatcher() {
    return *TextInputDispatcher::instance();
}

TEST(TextInputDispatcherTest, AttachAndDetachAskBothFields) {
    struct Case {
        const char* name;
        bool aCanAttach, aCanDetach, bCanAttach;
        bool attachA, attachB;
        std::vector<std::string> calls;
        const char* receiver; // "a", "b" or ""
        bool detachReceiver;
    };
    // In the first row a is told it has detached before b hears it has attached. In the last two
    // rows one side refuses, so b's attach returns false, a stays the receiver, and neither field
    // is notified of the failed attempt.
    const std::vector<Case> cases = {
        {"first field attaches",
         true,
         true,
         true,
         true,
         true,
         {"a attached", "a detached", "b attached"},
         "b",
         true},
        {"a field that cannot attach", false, true, true, false, true, {"b attached"}, "b", true},
        {"the receiver refuses to let go", true, false, true, true, false, {"a attached"}, "a", false},
        {"the new field refuses", true, true, false, true, false, {"a attached"}, "a", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        // The log is declared before the fields so that it outlives them. In the third row a
        // refuses to detach and is still the receiver when it goes out of scope; its destruction
        // must clear the role, or the next row could not attach its own a cleanly.
        Field a("a", &log, c.aCanAttach, c.aCanDetach);
        Field b("b", &log, c.bCanAttach, true);
        EXPECT_EQ(a.attachWithIME(), c.attachA) << c.name;
        EXPECT_EQ(b.attachWithIME(), c.attachB) << c.name;
        EXPECT_EQ(log, c.calls) << c.name;
        Field* expected = std::string(c.receiver) == "a" ? &a : std::string(c.receiver) == "b" ? &b : nullptr;
        EXPECT_EQ(dispatcher().getReceiver(), expected) << c.name;

        // Detaching: only the receiver, and only when it agrees.
        Field* other = expected == &a ? &b : &a;
        // Asking the wrong field to detach fails and must leave the receiver in place, which the
        // next check relies on.
        EXPECT_FALSE(other->detachWithIME()) << c.name;
        EXPECT_EQ(expected->detachWithIME(), c.detachReceiver) << c.name;
        EXPECT_EQ(dispatcher().getReceiver(), c.detachReceiver ? nullptr : expected) << c.name;
        if (c.detachReceiver) {
            EXPECT_EQ(log.back(), std::string(c.receiver) + " detached") << c.name;
        }
    }
    EXPECT_EQ(dispatcher().getReceiver(), nullptr) << "destroyed fields leave no receiver";
}

TEST(TextInputDispatcherTest, FieldsRegisterWhileTheyLive) {
    std::vector<std::string> log;
    auto field = std::make_unique<Field>("a", &log);
    EXPECT_TRUE(dispatcher().isRegistered(field.get()));
    dispatcher().removeDelegate(field.get());
    EXPECT_FALSE(field->attachWithIME()) << "an unregistered field cannot attach";
    EXPECT_FALSE(dispatcher().attachDelegateWithIME(nullptr));
    dispatcher().removeDelegate(nullptr);
    dispatcher().addDelegate(field.get());
    EXPECT_TRUE(field->attachWithIME());
    // Kept as an address to look up after the field is destroyed; it must not be dereferenced.
    Field* gone = field.get();
    field.reset();
    EXPECT_FALSE(dispatcher().isRegistered(gone));
}

TEST(TextInputDispatcherTest, TypingReachesOnlyTheReceiver) {
    std::vector<std::string> log;
    auto a = std::make_unique<Field>("a", &log);
    // This field stays registered throughout but is not attached, so any line starting with b in
    // the log would mean typing went astray.
    Field b("b", &log);
    dispatcher().dispatchInsertText("x", 1);
    dispatcher().dispatchDeleteBackward();
    EXPECT_TRUE(log.empty()) << "typing without a receiver is dropped";

    ASSERT_TRUE(a->attachWithIME());
    log.clear();
    // The length counts bytes, not characters: h is one byte and the accented letter two in UTF-8,
    // which makes 3.
    dispatcher().dispatchInsertText("h\xC3\xA9", 3);
    dispatcher().dispatchInsertText("\n", 1);
    // A zero length and a null pointer are both dropped before they reach the field, so neither
    // leaves a line in the log.
    dispatcher().dispatchInsertText("ignored", 0);
    dispatcher().dispatchInsertText(nullptr, 4);
    dispatcher().dispatchDeleteBackward();
    EXPECT_EQ(log, (std::vector<std::string>{"a insert h\xC3\xA9", "a insert \n", "a delete"}));

    a.reset(); // the receiving field is destroyed
    log.clear();
    EXPECT_EQ(dispatcher().getReceiver(), nullptr);
    dispatcher().dispatchInsertText("x", 1);
    dispatcher().dispatchDeleteBackward();
    EXPECT_TRUE(log.empty());
}

} // namespace
