/*
 * Checks property lists in both directions: XML parsed into arrays and dictionaries, and
 * dictionaries written to a file and read back. Most results are turned into one line of text by
 * describe, so a whole tree is compared with a single string. The read helper drives the parser
 * and DictMaker directly, while the later tests go through FileUtils and the static create
 * methods. Those two routes differ in ownership: some results must be released by the test, others
 * are already autoreleased.
 */
#include "tests/support/FileTreeTest.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Bool.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/Double.h"
#include "engine/core/containers/Float.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/Set.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/DictMaker.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/files/SAXParser.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A tree as one line: texts quoted, arrays in [], dictionaries in {} in their order.
std::string describe(Object* object) {
    if (!object)
        return "null";
    // Only the text type is recognised as a scalar. A number or boolean object in the tree would
    // print as "?", so a passing comparison also shows that the reader made a String of it.
    if (auto* text = dynamic_cast<String*>(object))
        return "\"" + text->str() + "\"";
    std::string out;
    if (auto* array = dynamic_cast<Array*>(object)) {
        // The comma depends on out being empty just for the first item. That holds because
        // describe returns at least one character for whatever it is given, even an empty text or
        // a null.
        for (Object* item : *array)
            out += (out.empty() ? "" : ",") + describe(item);
        return "[" + out + "]";
    }
    if (auto* dictionary = dynamic_cast<Dictionary*>(object)) {
        for (DictionaryEntry* entry : *dictionary)
            out += (out.empty() ? "" : ",") + entry->textKey + ":" + describe(entry->object);
        return "{" + out + "}";
    }
    return "?";
}

// Parses the text with a maker asking for the given kind; describes and frees the result.
std::string read(const std::string& xml, SAXResult kind) {
    // Declared outside the block so that the result outlives the maker and the parser. The
    // reference count is checked after both are gone, when the test should be the sole owner.
    Object* root = nullptr;
    {
        DictMaker maker(kind);
        SAXParser parser;
        parser.init("UTF-8");
        // The parser reports to the maker while parsing, so the maker has to be attached before
        // parseData runs.
        parser.setDelegator(&maker);
        parser.parseData(xml.data(), xml.size());
        // Taking the root hands its reference to the caller, which is why it is released below.
        // Without a container of the asked kind, or with a document that is cut short, the result
        // is null.
        root = kind == SAXResult::Dictionary ? static_cast<Object*>(maker.takeRootDictionary())
                                             : static_cast<Object*>(maker.takeRootArray());
    }
    std::string text = describe(root);
    if (root) {
        EXPECT_EQ(root->retainCount(), 1u) << xml;
        root->release();
    }
    return text;
}

class PropertyListTest : public FileTreeTest {};

// The first container of the asked kind becomes the result, and later ones are ignored. Date and
// data elements vanish together with their keys. A repeated key takes the new value and moves to
// the end, so a, b, a reads as b, a. A second value without a new key replaces the first. White
// space counts inside a string but not between elements.
TEST_F(PropertyListTest, ReadingTurnsEveryScalarIntoText) {
    struct Case {
        SAXResult kind;
        std::string xml;
        std::string expected;
    };
    const SAXResult D = SAXResult::Dictionary;
    const SAXResult A = SAXResult::Array;
    const Case cases[] = {
        {D,
         "<dict><key>a</key><true/><key>b</key><false/><key>i</key><integer>42</integer>"
         "<key>r</key><real>0.5</real><key>s</key><string>x</string></dict>",
         R"({a:"1",b:"0",i:"42",r:"0.5",s:"x"})"},
        {D,
         "<dict><key>d</key><date>2020-01-01T00:00:00Z</date><key>x</key><data>AAAA</data>"
         "<key>s</key><string>y</string></dict>",
         R"({s:"y"})"},
        {D,
         "<dict><key>frames</key><dict><key>f</key><string>v</string></dict>"
         "<key>list</key><array><string>a</string><string>b</string><string>c</string></array>"
         "<key>empty</key><array/><key>none</key><dict/></dict>",
         R"({frames:{f:"v"},list:["a","b","c"],empty:[],none:{}})"},
        {D, "<dict><key>t</key><string>a &amp; b &lt;&#x263A;&gt;</string></dict>", R"({t:"a & b <☺>"})"},
        // A text that reaches the reader in pieces is joined.
        {D, "<dict><key>t</key><string>x<![CDATA[&y]]>z<!-- note -->w</string></dict>", R"({t:"x&yzw"})"},
        {D, "<dict><key>t</key><string>  two  words \n</string></dict>", "{t:\"  two  words \n\"}"},
        {D,
         "<dict><key>a</key><string>1</string><key>b</key><string>2</string>"
         "<key>a</key><string>3</string></dict>",
         R"({b:"2",a:"3"})"},
        {D, "<dict><key>a</key><string>1</string><string>2</string></dict>", R"({a:"2"})"},
        {D,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>k</key>\n\t<string>v</string>\n</dict>\n</plist>\n",
         R"({k:"v"})"},
        {A, "<array><string>a</string><dict><key>k</key><integer>1</integer></dict><array/></array>",
         R"(["a",{k:"1"},[]])"},
        {A, "<array/>", "[]"},
        // Containers that are not the result: the first of the asked kind is.
        {D, "<array><dict><key>k</key><string>v</string></dict><string>s</string></array>", R"({k:"v"})"},
        {A, "<dict><key>a</key><array><string>x</string></array><key>b</key><string>y</string></dict>",
         R"(["x"])"},
        {D,
         "<plist><dict><key>a</key><string>1</string></dict>"
         "<dict><key>b</key><array><dict><key>c</key><string>2</string></dict></array></dict></plist>",
         R"({a:"1"})"},
        {A, "<array><string>1</string></array><array><dict/><string>2</string></array>", R"(["1"])"},
        // Nothing to hold the value, or no document at all.
        {D, "<plist><string>lonely</string><key>k</key><true/></plist>", "null"},
        {D, "<dict><key>a</key><string>x</string>", "null"},
        {D, "not xml at all", "null"},
        {D, "", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.xml, c.kind), c.expected) << c.xml;
}

TEST_F(PropertyListTest, FilesAreReadThroughTheSearchPaths) {
    tree.write("data/sheet.plist", "<plist><dict><key>k</key><string>v</string></dict></plist>");
    tree.write("data/list.plist", "<plist><array><string>a</string></array></plist>");
    tree.write("data/empty.plist", "");
    files->setSearchPaths({tree.path("data")});

    Dictionary* dictionary = files->createDictionaryWithContentsOfFile("sheet.plist");
    EXPECT_EQ(describe(dictionary), R"({k:"v"})");
    // The create methods of FileUtils return an object the caller owns, so each result is released
    // here.
    dictionary->release();
    Array* array = files->createArrayWithContentsOfFile("list.plist");
    EXPECT_EQ(describe(array), R"(["a"])");
    array->release();

    Dictionary* autoreleased = Dictionary::createWithContentsOfFile("sheet.plist");
    ASSERT_NE(autoreleased, nullptr);
    // One pending release shows that the pool will free this object, so the test must not release
    // it as well.
    EXPECT_EQ(autoreleased->pendingCount(), 1u);
    EXPECT_EQ(Dictionary::createWithContentsOfFile("missing.plist"), nullptr);
    // A file without content and a file whose root is an array both give null, the same answer as
    // for a missing file.
    EXPECT_EQ(Dictionary::createWithContentsOfFileNoAutorelease("empty.plist"), nullptr);
    EXPECT_EQ(Dictionary::createWithContentsOfFileNoAutorelease("list.plist"), nullptr);
}

TEST_F(PropertyListTest, WrittenTreesReadBackEqual) {
    Dictionary* dictionary = Dictionary::create();
    dictionary->setObject(String::create("x"), "name");
    Array* list = Array::create();
    list->addObject(String::create("a"));
    list->addObject(String::create("b"));
    dictionary->setObject(list, "list");
    Dictionary* nested = Dictionary::create();
    Array* deep = Array::create();
    // Empty texts and empty dictionaries are included because they must come back as themselves,
    // not disappear or turn into null.
    deep->addObject(String::create(""));
    deep->addObject(Dictionary::create());
    nested->setObject(deep, "deep");
    dictionary->setObject(nested, "nested");
    dictionary->setObject(String::create("<&> \"quoted\"  spaced "), "escaped");

    const std::string path = tree.path("out.plist");
    ASSERT_TRUE(files->writeDictionaryToFile(dictionary, path));
    Dictionary* back = files->createDictionaryWithContentsOfFile(path);
    EXPECT_EQ(describe(back), describe(dictionary));
    // The fixed text is needed besides the comparison above, which would also pass if the same
    // part were lost from both descriptions.
    EXPECT_EQ(describe(back),
              R"({name:"x",list:["a","b"],nested:{deep:["",{}]},escaped:"<&> "quoted"  spaced "})");
    back->release();

    // The writer does not create missing folders and reports failure instead. A null dictionary
    // fails too, before it can replace the good file at path.
    EXPECT_FALSE(files->writeDictionaryToFile(dictionary, tree.path("no/such/folder/out.plist")));
    EXPECT_FALSE(files->writeDictionaryToFile(nullptr, path));
}

TEST_F(PropertyListTest, WriterKeepsNumbersAndBooleansAndWritesAProperHeader) {
    Dictionary* dictionary = Dictionary::create();
    dictionary->setObject(Integer::create(-7), "i");
    dictionary->setObject(Float::create(0.25f), "f");
    dictionary->setObject(Double::create(0.1), "d");
    dictionary->setObject(Bool::create(true), "yes");
    dictionary->setObject(Bool::create(false), "no");
    // This object comes from new rather than create, so the test holds a reference of its own
    // beside the dictionary's. The release on the next line gives it up and leaves the dictionary
    // as the owner.
    dictionary->setObject(new Set(), "set"); // no property-list form
    dictionary->objectForKey("set")->release();
    // Added after the set on purpose: skipping an entry that cannot be written must not disturb
    // the ones that follow.
    dictionary->setObject(String::create("z"), "after");
    Dictionary* numbered = Dictionary::create();
    // A number used as key is written as its text, so 5 comes back as the key "5".
    numbered->setObjectForIntKey(String::create("five"), 5);
    dictionary->setObject(numbered, "numbered");

    const std::string path = tree.path("values.plist");
    ASSERT_TRUE(files->writeDictionaryToFile(dictionary, path));
    const std::string text = TempTree::read(path);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
                   "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">",
                   0),
        0u)
        << text;
    // The element names are checked in the raw file, since reading turns every scalar into text
    // and would hide a number written as a string.
    EXPECT_NE(text.find("<integer>-7</integer>"), std::string::npos) << text;
    EXPECT_NE(text.find("<true/>"), std::string::npos) << text;
    // Looks for the key's name, so neither the key nor a value may have been written for the set.
    EXPECT_EQ(text.find("set"), std::string::npos) << text;

    Dictionary* back = files->createDictionaryWithContentsOfFile(path);
    // Booleans come back as "1" and "0". The double 0.1 comes back as "0.1", so the writer adds no
    // rounding digits to it.
    EXPECT_EQ(describe(back), R"({i:"-7",f:"0.25",d:"0.1",yes:"1",no:"0",after:"z",numbered:{5:"five"}})");
    back->release();
}

// plistlib.plist is written by Python's plistlib (make_plistlib_fixture.py beside it).
TEST_F(PropertyListTest, ReadsAListWrittenByAnotherWriter) {
    Dictionary* dictionary =
        files->createDictionaryWithContentsOfFile(std::string(QUILLOW_FIXTURES) + "/plist/plistlib.plist");
    EXPECT_EQ(describe(dictionary),
              R"({count:"42",disabled:"0",empty:[],enabled:"1",escaped:"a & b < c",)"
              R"(frames:{f1:{x:"1",y:"2.25"},f2:{}},list:["one","2","3.5","1",["nested"]],)"
              R"(name:"Quillow",negative:"-7",ratio:"0.5",unicode:"Grüße ☺"})");
    // A failed read is already reported above, because describe turns null into "null". The check
    // keeps the release from running on a null pointer.
    if (dictionary)
        dictionary->release();
}

} // namespace
