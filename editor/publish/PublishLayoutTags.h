#pragma once

#include <cstdint>

// The tags the publish flow looks up in its layouts (editor-publish-*.ccbi and edit-icon.ccbi), and
// the tags of the nodes it adds to them.

// What the publish screens share: the panel with its message, the text box, and the continue button
// (a menu with one item, and the button's text).
struct PublishScreenTags {
    static constexpr int32_t kPanel = 2;
    static constexpr int32_t kPanelMessage = 101; // in the panel
    static constexpr int32_t kTextBox = 42;
    static constexpr int32_t kText = 42; // in the text box
    static constexpr int32_t kContinueButton = 1000;
    static constexpr int32_t kButtonMenu = 100;  // in the button
    static constexpr int32_t kButtonItem = 0;    // in the button's menu
    static constexpr int32_t kButtonText = 1337; // in the button
};

// editor-publish-screens.ccbi; the three picture frames carry the tags 0 to 2.
struct PublishPicturesTags {
    static constexpr int32_t kFirstFrame = 0;
    static constexpr int32_t kSelectionMarker = 0; // in a frame
    static constexpr int32_t kCaptureButton = 4;
    static constexpr int32_t kCaptureText = 10; // in the capture button
};

// editor-publish-nick.ccbi
struct PublishNicknameTags {
    static constexpr int32_t kTitle = 30;
    static constexpr int32_t kTitleText = 10; // in the title
    static constexpr int32_t kFieldGroup = 20;
    static constexpr int32_t kFieldBox = 10;        // in the field group
    static constexpr int32_t kField = 1000;         // added to the field box
    static constexpr int32_t kSpinner = 20;         // in the field group
    static constexpr int32_t kAvailableMarker = 30; // in the field group
    static constexpr int32_t kWarningMarker = 50;   // in the field group
    static constexpr int32_t kWarning = 40;         // in the field group
    static constexpr int32_t kWarningText = 10;     // in the warning
    static constexpr int32_t kContinueButton = 10;  // its text is PublishScreenTags::kButtonText
};

// editor-publish-confirm.ccbi
struct PublishConfirmTags {
    static constexpr int32_t kHeader = 100;
    static constexpr int32_t kHeaderText = 101; // in the header
    static constexpr int32_t kPictureFrame = 0;
    static constexpr int32_t kPanel = 1;
    // The panel's rows, each with its text (kRowText).
    static constexpr int32_t kAuthorCaption = 1000;
    static constexpr int32_t kAuthorName = 1001;
    static constexpr int32_t kLevelNameCaption = 1002;
    static constexpr int32_t kRowText = 10;
    static constexpr int32_t kLevelNameArea = 1003;   // in the panel: where the level-name field goes
    static constexpr int32_t kNameValidMarker = 30;   // in the panel; the edit icon takes its place
    static constexpr int32_t kNameInvalidMarker = 40; // in the panel
    static constexpr int32_t kNameProblem = 50;       // in the panel
    static constexpr int32_t kNameProblemText = 10;   // in the name problem
    static constexpr int32_t kEditIcon = 1337;        // added to the panel
    static constexpr int32_t kPublishButton = PublishScreenTags::kContinueButton;
    static constexpr int32_t kPublishArrow = 999;
};

// edit-icon.ccbi: a menu with the icon's item.
struct PublishIconTags {
    static constexpr int32_t kMenu = 0;
    static constexpr int32_t kItem = 0; // in the menu
};
