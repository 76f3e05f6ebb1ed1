// The editor-server protocol's replies on arbitrary bytes, through each of its four listeners and
// kinds: no reply ends the program, a list that reads holds only numbers the conversions allow, and
// its sorting keeps every shown level once.
#include "online/service/EditorServerReplies.h"

#include "online/http/HttpTypes.h"
#include "online/service/ReplyJson.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// One object stands in as owner for all four listeners. The callbacks that share a name differ in
// their parameters, so each overrides its own base function. The failure callbacks do nothing
// because a refused reply is a valid outcome here.
struct FuzzOwner : EditorLevelEditOwner, EditorLevelListOwner, EditorLevelLoadOwner, EditorLevelSaveOwner {
    void onLevelDeleted() override {}
    void onDeleteFailed(const std::string&) override {}
    void onLevelSaved() override {}
    void onSaveFailed(const std::string&) override {}
    void onLevelsReceived(std::vector<EditorServerLevel> levels) override {
        for (const EditorServerLevel& level : levels)
            if (!isKnown(level.gameMode))
                __builtin_trap();
        // The flag follows the kind's parity: 0, 2, 4 and 6 pass true. For -1 the remainder is -1,
        // not 0, so it passes false like the odd kinds.
        for (int32_t kind = -1; kind <= 6; ++kind) {
            const std::vector<size_t> shown = editorserver::shownLevels(levels, 1, kind, kind % 2 == 0);
            std::vector<bool> seen(levels.size(), false);
            for (size_t i : shown) {
                // The range test has to come first, since it guards both lookups after it. A
                // repeated index traps on its second visit.
                if (i >= levels.size() || seen[i] || levels[i].platformId != 1)
                    __builtin_trap();
                seen[i] = true;
            }
            editorserver::selectedRow(levels, shown, "A", 1, -1);
        }
    }
    void onFetchFailed(const std::string&) override {}
    void onLevelLoaded(ByteBuffer&, const EditorServerLevel*) override {}
    void onLoadFailed(const std::string&) override {}
    void onLevelSaved(int32_t) override {}
    void onLevelLoaded(const EditorServerLevel*, ByteBuffer&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzOwner owner;
    EditorLevelEditListener edit;
    EditorLevelListListener list;
    EditorLevelLoadListener load;
    EditorLevelSaveListener save;
    // The owner is declared before the listeners, so it outlives their pointers to it.
    edit.owner = &owner;
    list.owner = &owner;
    load.owner = &owner;
    save.owner = &owner;
    HttpResponse response;
    response.bytes.assign(data, data + size);
    response.length = static_cast<uint32_t>(size);
    // Only the kind changes between rounds. The listeners are reused, so each later reply meets
    // whatever state the earlier ones left.
    for (int32_t kind : {0, 1, 2}) {
        response.info.kind = kind;
        edit.onDataReceived(response);
        list.onDataReceived(response);
        load.onDataReceived(response);
        save.onDataReceived(response);
    }
    editorserver::leadingInteger(data, size);
    editorserver::deleteReply(data, size);
    return 0;
}
