#pragma once

#include <cstdint>

// The tags the community's report and share popups look up in their layouts.

// community-report-level.ccbi: the title and the text, each with its label, and the reason buttons,
// each with its menu (whose item's tag is the reason) and its label.
struct ReportLevelTags {
    static constexpr int32_t kTitle = 100;
    static constexpr int32_t kTitleLabel = 101; // in the title
    static constexpr int32_t kTextBox = 101;
    static constexpr int32_t kText = 101; // in the text box
    static constexpr int32_t kFirstReason = 200;
    static constexpr int32_t kSecondReason = 201;
    static constexpr int32_t kThirdReason = 202;
    static constexpr int32_t kReasonMenu = 101;  // in a reason button
    static constexpr int32_t kReasonLabel = 102; // in a reason button
};

// community-share-level.ccbi
struct ShareLevelTags {
    static constexpr int32_t kTitle = 10;
    static constexpr int32_t kTitleLabel = 10; // in the title
    static constexpr int32_t kPictureFrame = 20;
    static constexpr int32_t kNote = 30;
    static constexpr int32_t kLink = 40;
    static constexpr int32_t kLinkLabel = 10; // in the link
    // The buttons: two services' (each with its caption inside a holder), the copy group and the
    // replay group.
    static constexpr int32_t kButtons = 50;
    static constexpr int32_t kFirstService = 10;         // in the buttons
    static constexpr int32_t kSecondService = 20;        // in the buttons
    static constexpr int32_t kServiceCaptionHolder = 10; // in a service
    static constexpr int32_t kServiceCaption = 10;       // in the holder
    static constexpr int32_t kCopy = 30;                 // in the buttons
    static constexpr int32_t kReplay = 40;               // in the buttons
    static constexpr int32_t kGroupButton = 10;          // in the copy and the replay group
    static constexpr int32_t kGroupButtonLabel = 0;      // in the group's button
    static constexpr int32_t kLinkBox = 20;              // in the copy group
    static constexpr int32_t kLinkBoxBackground = 10;    // in the link box
    static constexpr int32_t kLinkBoxText = 20;          // in the link box
};
