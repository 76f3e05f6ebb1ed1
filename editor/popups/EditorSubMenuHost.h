#pragma once

// A screen of the editor that opens sub-menus over itself as its children (the editor menu): a
// sub-menu calls it when its slide out has ended, just before it removes itself.
class EditorSubMenuHost {
public:
    virtual ~EditorSubMenuHost() = default;
    virtual void resumeFromSubMenu() = 0;
    // The restore-point popup has closed: the menu's restore-point button shows the age anew.
    virtual void refreshRestorePointButton() {}
};
