/*
 * Holds one shared table of slot operations and the maker that rebuilds it; installing a maker
 * resets the table at once.
 */
#include "editor/popups/EditorPopupStorage.h"

#include <utility>

namespace {

std::function<EditorPopupStorage()>& installedStorage() {
    static std::function<EditorPopupStorage()> make;
    return make;
}

} // namespace

EditorPopupStorage& editorPopupStorage() {
    static EditorPopupStorage storage;
    return storage;
}

void installEditorPopupStorage(std::function<EditorPopupStorage()> make) {
    installedStorage() = std::move(make);
    resetEditorPopupStorage();
}

void resetEditorPopupStorage() {
    const std::function<EditorPopupStorage()>& make = installedStorage();
    // Assigned in place, so references from editorPopupStorage stay valid and see the new
    // operations.
    editorPopupStorage() = make ? make() : EditorPopupStorage{};
}
