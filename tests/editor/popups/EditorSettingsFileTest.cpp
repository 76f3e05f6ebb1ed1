/*
 * Checks how the editor's settings travel between an XML file in the user folder and the global
 * variables the editor reads. loadEditorSettings fills the globals and the two flags passed to it,
 * and creates or rewrites the file when needed; saveEditorSettings writes the globals and flags
 * back. The fixture points XDG_DATA_HOME at a temporary tree and calls startOfProgram wherever a
 * test needs a new run of the program. Failing writes are simulated through the
 * setReplaceUserFileWrite hook, which stays in force until it is set back to null.
 */
#include "editor/popups/EditorSettings.h"

#include "services/user/ReplaceUserFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Settings = std::vector<std::pair<const char*, const char*>>;

// The file as the editor prints it: the root and its children, one a line, indented by a tab.
std::string printed(const Settings& children) {
    std::string text = "<editor_settings>\n";
    for (const auto& [name, value] : children)
        text += std::string("\t<") + name + " value=\"" + value + "\"/>\n";
    // The text ends in an empty line. The tests compare whole files byte for byte, so it counts.
    return text + "</editor_settings>\n\n";
}

// The order matters as well: this is the order in which a newly created file lists its values.
const std::string kDefaults = printed({{"ui_scale", "1.500000"},
                                       {"clone_offset", "0.250000"},
                                       {"advanced_property", "0"},
                                       {"tutorial_completed", "0"}});

// The editor's settings in a user folder of the test's own, every value at its value before the
// first load of the program.
class EditorSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { startOfProgram(); }
    void TearDown() override {
        // The hook is global and would outlive the test, so it's cleared here even when a test
        // stops before clearing it itself.
        setReplaceUserFileWrite(nullptr);
        resetEditorSettingsDocument();
        startOfProgram();
    }
    static void startOfProgram() {
        // Drops the settings document held in memory, so the next load starts from the file as a
        // new run would.
        resetEditorSettingsDocument();
        sEditorUiScale = 1.5f;
        sEditorCloneOffset = 0.25f;
        // 215 and 1.0 are the metrics of scale 0.5, not of the 1.5 set above. A load that never
        // updates the metrics can therefore be told from one that does, which gives 245 and 1.125.
        sEditorPanelWidth = 215.0f;
        sEditorControlScale = 1.0f;
        sEditorUiScaleChanged = false;
        sEditorSettingsDirty = false;
    }
    std::string filePath() const { return tree.path("xdg/Quillow/data/editor_settings.xml"); }
    void writeFile(const std::string& text) { tree.write("xdg/Quillow/data/editor_settings.xml", text); }
    // No file gives nullopt and an empty file gives an empty string, so the two can be told apart
    // in a comparison.
    std::optional<std::string> fileText() const {
        if (!std::filesystem::exists(filePath()))
            return std::nullopt;
        return TempTree::read(filePath());
    }

    // Members are initialised in the order of declaration and destroyed in reverse. The tree has
    // to come before dataHome, which takes its path from it.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    bool advanced = false;
    bool tutorial = false;
};

// A missing advanced_property makes a file incomplete: it's rewritten, and ui_scale falls back to
// 1.5 even if the file said 2. A missing clone_offset does neither. The rewrite keeps the elements
// already there in their order and appends the missing one, so advanced_property ends up after
// tutorial_completed.
TEST_F(EditorSettingsFileTest, LoadingSetsTheValuesAndRewritesOnlyAnIncompleteFile) {
    struct Case {
        const char* name;
        std::optional<std::string> file; // none: no file
        // The range is 0.5 to 3.0 with both ends accepted; 0.4, 3.5 and nan leave the 1.5 from the
        // start of the program.
        float uiScale;
        // The range is 0 to 1 with both ends accepted. A text that is no number reads 0, which is
        // accepted here and gives 0.0, while for ui_scale the same 0 is out of range and is
        // ignored.
        float cloneOffset;
        // The metrics are updated once either number is accepted: with ui_scale 0.4 and
        // clone_offset 0.5 they become those of scale 1.5. Only when both are refused do they keep
        // their starting values.
        float panelWidth;
        float controlScale;
        // A flag is true for a number other than 0, so "2" gives true and "yes", which reads 0,
        // gives false.
        bool advanced;
        bool tutorial;
        std::optional<std::string> after; // none: the file as it was
    } cases[] = {
        {"no file: created with the defaults", std::nullopt, 1.5f, 0.25f, 245.0f, 1.125f, false, false,
         kDefaults},
        {"complete",
         R"(<editor_settings><ui_scale value="2"/><clone_offset value="0.5"/><advanced_property value="1"/>)"
         R"(<tutorial_completed value="1"/></editor_settings>)",
         2.0f, 0.5f, 260.0f, 1.25f, true, true, std::nullopt},
        {"missing advanced_property: incomplete, rewritten with 1.5 and false",
         R"(<editor_settings><ui_scale value="2"/><clone_offset value="0.5"/>)"
         R"(<tutorial_completed value="1"/></editor_settings>)",
         1.5f, 0.5f, 245.0f, 1.125f, false, true,
         printed({{"ui_scale", "1.500000"},
                  {"clone_offset", "0.500000"},
                  {"tutorial_completed", "1"},
                  {"advanced_property", "0"}})},
        {"ui_scale without its attribute reads 1.0",
         R"(<editor_settings><ui_scale/><clone_offset value="0.5"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         1.0f, 0.5f, 230.0f, 1.0f, false, false, std::nullopt},
        {"clone_offset without its attribute reads 0.5",
         R"(<editor_settings><ui_scale value="2"/><clone_offset/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         2.0f, 0.5f, 260.0f, 1.25f, false, false, std::nullopt},
        {"missing clone_offset reads 0.25 and the file stays",
         R"(<editor_settings><ui_scale value="2"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="1"/></editor_settings>)",
         2.0f, 0.25f, 260.0f, 1.25f, false, true, std::nullopt},
        {"ui_scale 0.4 is ignored",
         R"(<editor_settings><ui_scale value="0.4"/><clone_offset value="0.5"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         1.5f, 0.5f, 245.0f, 1.125f, false, false, std::nullopt},
        {"ui_scale 3.0 is the largest",
         R"(<editor_settings><ui_scale value="3.0"/><clone_offset value="1"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         3.0f, 1.0f, 290.0f, 1.5f, false, false, std::nullopt},
        {"ui_scale 0.5 is the smallest",
         R"(<editor_settings><ui_scale value="0.5"/><clone_offset value="0"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         0.5f, 0.0f, 215.0f, 1.0f, false, false, std::nullopt},
        {"both out of range: the metrics stay 215 and 1.0 while the scale reads 1.5",
         R"(<editor_settings><ui_scale value="3.5"/><clone_offset value="1.5"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         1.5f, 0.25f, 215.0f, 1.0f, false, false, std::nullopt},
        {"nan and inf are out of range",
         R"(<editor_settings><ui_scale value="nan"/><clone_offset value="inf"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         1.5f, 0.25f, 215.0f, 1.0f, false, false, std::nullopt},
        {"-nan is out of range",
         R"(<editor_settings><ui_scale value="2"/><clone_offset value="-nan"/><advanced_property value="0"/>)"
         R"(<tutorial_completed value="0"/></editor_settings>)",
         2.0f, 0.25f, 260.0f, 1.25f, false, false, std::nullopt},
        {"a text that is no number reads 0",
         R"(<editor_settings><ui_scale value="big"/><clone_offset value="x"/><advanced_property value="yes"/>)"
         R"(<tutorial_completed value="2"/></editor_settings>)",
         1.5f, 0.0f, 245.0f, 1.125f, false, true, std::nullopt},
        {"a file without an element: a new file with the defaults (the old one kept aside)", "", 1.5f, 0.25f,
         245.0f, 1.125f, false, false, kDefaults},
        {"malformed: a new file with the defaults", "<editor_settings><ui_scale value=", 1.5f, 0.25f, 245.0f,
         1.125f, false, false, kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOfProgram();
        // Removes the previous row's file along with any copy kept aside, so a row without a file
        // really starts without one.
        std::filesystem::remove_all(tree.path("xdg"));
        if (c.file)
            writeFile(*c.file);
        advanced = !c.advanced; // every row sets or keeps the flags it expects
        tutorial = !c.tutorial;
        loadEditorSettings(advanced, tutorial);
        EXPECT_FLOAT_EQ(sEditorUiScale, c.uiScale);
        // The accessor and the global have to agree, whichever of them the editor reads.
        EXPECT_FLOAT_EQ(editorUiScaleSetting(), c.uiScale);
        EXPECT_FLOAT_EQ(sEditorCloneOffset, c.cloneOffset);
        EXPECT_FLOAT_EQ(sEditorPanelWidth, c.panelWidth);
        EXPECT_FLOAT_EQ(sEditorControlScale, c.controlScale);
        EXPECT_FLOAT_EQ(editorControlScale(), c.controlScale);
        EXPECT_EQ(advanced, c.advanced);
        EXPECT_EQ(tutorial, c.tutorial);
        // A row without an expected text wants its input back byte for byte, which proves that the
        // load didn't write a reformatted copy.
        EXPECT_EQ(fileText(), c.after ? c.after : c.file);
    }
}

// A file that does not parse, or parses without an element to hold the settings (which would leave
// every later save without a place to write), is kept aside and a new one written.
TEST_F(EditorSettingsFileTest, AFileThatCannotBeReadIsKeptAsideBeforeTheNewOneIsWritten) {
    for (const std::string broken : {"<editor_settings><ui_scale value=\"2\"/>", "", "<!-- nothing -->"}) {
        SCOPED_TRACE(broken);
        startOfProgram();
        // Takes away the copy kept in the previous pass too, so the one found below can only come
        // from this load.
        std::filesystem::remove_all(tree.path("xdg"));
        writeFile(broken);
        loadEditorSettings(advanced, tutorial);
        EXPECT_EQ(fileText(), kDefaults);
        const std::string kept = tree.path("xdg/Quillow/data/editor_settings.xml.damaged-1");
        ASSERT_TRUE(std::filesystem::exists(kept));
        EXPECT_EQ(TempTree::read(kept), broken);
        // A save straight after the recovery shows that the new document in memory has an element
        // to write into, not only that the file on disk looks right.
        saveEditorSettings(true, true);
        EXPECT_EQ(fileText(), printed({{"ui_scale", "1.500000"},
                                       {"clone_offset", "0.250000"},
                                       {"advanced_property", "1"},
                                       {"tutorial_completed", "1"}}));
    }
}

TEST_F(EditorSettingsFileTest, SavingWritesEveryValueInItsPlace) {
    // The elements are out of the usual order, ui_scale has no attribute, one element is unknown
    // to the editor and two are missing. The save below has to keep the order and the unknown
    // element, add the attribute and append what is missing.
    writeFile(
        R"(<editor_settings><tutorial_completed value="0"/><ui_scale/><extra a="b"/></editor_settings>)");
    loadEditorSettings(advanced, tutorial); // incomplete: rewritten
    // 2.25 and 0.125 are exact in binary and fit into six decimals, so they come back from the
    // file unchanged.
    sEditorUiScale = 2.25f;
    sEditorCloneOffset = 0.125f;
    saveEditorSettings(true, true);
    const std::string expected = "<editor_settings>\n\t<tutorial_completed value=\"1\"/>\n"
                                 "\t<ui_scale value=\"2.250000\"/>\n\t<extra a=\"b\"/>\n"
                                 "\t<clone_offset value=\"0.125000\"/>\n\t<advanced_property value=\"1\"/>\n"
                                 "</editor_settings>\n\n";
    EXPECT_EQ(fileText(), expected);

    // The program's next run reads what was saved.
    startOfProgram();
    loadEditorSettings(advanced, tutorial);
    EXPECT_FLOAT_EQ(sEditorUiScale, 2.25f);
    EXPECT_FLOAT_EQ(sEditorCloneOffset, 0.125f);
    // 200 + 30 * 2.25 = 267.5, so the metrics were worked out from the scale just read.
    EXPECT_FLOAT_EQ(sEditorPanelWidth, 267.5f);
    EXPECT_TRUE(advanced);
    EXPECT_TRUE(tutorial);
}

// A disk that fills up half way through the write.
ssize_t writeHalfThenFail(int descriptor, const void* bytes, size_t count) {
    // Half of the bytes do reach the descriptor, so a file written in place would be left cut
    // short. The ! before the call keeps compilers from warning about the unused result.
    if (count > 1)
        (void)!::write(descriptor, bytes, count / 2);
    // A return of -1 with errno set is how write itself reports a full disk.
    errno = ENOSPC;
    return -1;
}

TEST_F(EditorSettingsFileTest, AWriteThatFailsLeavesTheOldFileWhole) {
    const std::string old =
        R"(<editor_settings><ui_scale value="2"/><clone_offset value="0.5"/>)"
        R"(<advanced_property value="1"/><tutorial_completed value="1"/></editor_settings>)";
    writeFile(old);
    loadEditorSettings(advanced, tutorial);
    // The hook is set after the first load and stays on through the three cases below;
    // startOfProgram doesn't clear it.
    setReplaceUserFileWrite(&writeHalfThenFail);
    sEditorUiScale = 3.0f;
    saveEditorSettings(false, false);
    EXPECT_EQ(fileText(), old);
    // The values in memory stay in force.
    EXPECT_FLOAT_EQ(sEditorUiScale, 3.0f);

    // An incomplete file's rewrite fails the same way.
    startOfProgram();
    // Without advanced_property the load wants to rewrite the file. The rewrite fails, yet the
    // values are applied: the scale is 1.5 in memory while the file still says 2.
    const std::string incomplete = R"(<editor_settings><ui_scale value="2"/></editor_settings>)";
    writeFile(incomplete);
    loadEditorSettings(advanced, tutorial);
    EXPECT_EQ(fileText(), incomplete);
    EXPECT_FLOAT_EQ(sEditorUiScale, 1.5f);

    // Without a file the new one cannot be written: nothing is applied and the next access tries again.
    startOfProgram();
    std::filesystem::remove(filePath());
    // 0.75 differs from the default 0.25, so it would show if the failed load had applied the
    // defaults.
    sEditorCloneOffset = 0.75f;
    loadEditorSettings(advanced, tutorial);
    EXPECT_EQ(fileText(), std::nullopt);
    EXPECT_FLOAT_EQ(sEditorCloneOffset, 0.75f);
    setReplaceUserFileWrite(nullptr);
    // There is no startOfProgram before this load: the failed attempt mustn't leave anything
    // behind that keeps the same run from creating the file.
    loadEditorSettings(advanced, tutorial);
    EXPECT_EQ(fileText(), kDefaults);
}

// The rows fit a panel width of 200 + 30 * scale and a control scale of 0.75 + 0.25 * scale that
// never drops below 1. Scale 1.5 gives 245 and 1.125; scale 0.5 gives 215 and 0.875, which is
// raised to 1.0.
TEST_F(EditorSettingsFileTest, TheMetricsFollowTheScale) {
    struct Case {
        float scale;
        float panelWidth;
        float controlScale;
    } cases[] = {{0.5f, 215.0f, 1.0f}, {1.0f, 230.0f, 1.0f}, {1.5f, 245.0f, 1.125f}, {3.0f, 290.0f, 1.5f}};
    for (const Case& c : cases) {
        sEditorUiScale = c.scale;
        // Assigning the scale alone doesn't move the metrics; they change with this call, so code
        // that sets the scale has to make it too.
        updateEditorUiMetrics();
        EXPECT_FLOAT_EQ(sEditorPanelWidth, c.panelWidth) << c.scale;
        EXPECT_FLOAT_EQ(sEditorControlScale, c.controlScale) << c.scale;
    }
}

} // namespace
