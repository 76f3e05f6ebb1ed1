#include "services/util/TextFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hearts(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xE2\x99\xA5";
    return text;
}

TEST(TextFilterTest, Cases) {
    struct Case {
        std::string text, filtered;
    };
    const Case cases[] = {
        {"", ""},
        {"hello world", "hello world"},
        {"Shitty", hearts(4) + "ty"},   // a prefix in capitals; the rest keeps its case
        {"fuckers", hearts(4) + "ers"}, // the shortest banned prefix wins
        {"a  b", "a  b"},               // white space between words stays
        {"  lead\tb", "  lead\tb"},
        {"end \n", "end"},    // white space after the last word goes
        {"unshit", "unshit"}, // inside a word only the anywhere words count
        {"motherfucker", "mother" + hearts(6)},
        {"MotherFucker", "MotherFucker"}, // ... and only in lower case
        {"xbuttholex", "x" + hearts(8) + "x"},
        {"Butthole", hearts(8)},
        {"satanic cunts", hearts(5) + "ic " + hearts(4) + "s"},
        {"fuckerfucker", hearts(4) + "er" + hearts(6)}, // the second pass runs on the output
        {"caf\xC3\xA9 shit", "caf\xC3\xA9 " + hearts(4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterBannedWords(c.text), c.filtered) << '"' << c.text << '"';
}

} // namespace
