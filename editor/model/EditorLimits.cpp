// The object and checkpoint limits that creation and duplication pass, and their warnings.
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/popups/EditorWarningLayer.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "services/localisation/Localisation.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Soft warnings are printf formats of (count, limit), taken from the text table: only integer
// conversions take the numbers, in order; any other conversion stays as it is written.
std::string formatCounts(const std::string& format, int32_t count, int32_t limit) {
    // The numbers are handed out by position: the first integer conversion gets the count, the
    // second the limit. With 190 and 200, "%d of %d" becomes "190 of 200".
    const int32_t numbers[2] = {count, limit};
    size_t used = 0;
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        size_t end = i + 1;
        while (end < format.size() && std::strchr("-+ 0#", format[end])) {
            ++end;
        }
        // The width is cut off once the conversion is eight characters long, percent sign
        // included. A larger result is still truncated to the 32-byte buffer by snprintf.
        while (end < format.size() && end - i < 8 && std::isdigit(static_cast<unsigned char>(format[end]))) {
            ++end;
        }
        // Only two adjacent percent signs make a literal one. Moving i to end skips the second.
        if (end < format.size() && format[end] == '%' && end == i + 1) {
            text += '%';
            i = end;
        } else if (end < format.size() && (format[end] == 'd' || format[end] == 'i') && used < 2) {
            char piece[32];
            // The flags and width are copied and the letter is always d, so "%03i" with 7 is
            // printed through "%03d" as "007".
            const std::string conversion = format.substr(i, end - i) + 'd';
            std::snprintf(piece, sizeof piece, conversion.c_str(), numbers[used++]);
            text += piece;
            i = end;
        } else {
            // Only the percent sign is written and i stays put, so the following characters are
            // copied as plain text. "%s" and a third "%d" therefore come out unchanged.
            text += '%';
        }
    }
    return text;
}

} // namespace

int32_t EditorController::levelObjectCount() const {
    return m_world ? static_cast<int32_t>(m_world->m_levelObjects.size()) : 0;
}

// Returns true when the objects must be refused. With warn false the answer is the same but no
// message appears.
bool EditorController::checkObjectLimit(const std::vector<q::GameObject*>& objects, bool warn) {
    const int32_t n = levelObjectCount();
    const int32_t total = n + static_cast<int32_t>(objects.size());
    if (total > kObjectLimit) {
        if (warn) {
            // A refusal announces the limit itself, never the soft warning of the count below it.
            showLimitWarning(kObjectLimitWarning, kObjectLimit, kObjectLimit);
        }
        return true;
    }
    if (warn && total > kObjectSoftLimit) {
        showLimitWarning(kObjectLimitWarning, total, kObjectLimit);
    }
    // Counting by type first lets several checkpoints be tested together: three in one copy are
    // tested as 3, not three times as 1.
    std::map<int32_t, int32_t> perType;
    for (const q::GameObject* object : objects) {
        if (object) {
            ++perType[object->typeId()];
        }
    }
    for (const auto& [type, count] : perType) {
        // The total has already passed the object limit and no single type exceeds it, so only the
        // checkpoint limit can still refuse here.
        if (checkCheckpointLimit(type, count, warn)) {
            return true;
        }
    }
    return false;
}

bool EditorController::checkCatalogueLimit(int32_t typeId, int32_t entryIndex) {
    if (typeId != q::ObjectType::GroupIcon) {
        return checkCheckpointLimit(typeId, 1, true);
    }
    // A saved group needs the favourites, which tell what it holds.
    if (!m_favourites || !groupHooks().typeCounts) {
        return true;
    }
    const std::map<int32_t, int32_t>* counts = groupHooks().typeCounts(*this, entryIndex);
    // Without counts the group's size is unknown, so it is refused without a message.
    if (!counts) {
        return true;
    }
    int32_t sum = 0;
    for (const auto& [type, count] : *counts) {
        // Each type is tested alone first, and the sum catches what passes separately. With room
        // for 5 objects, two types of 3 each pass here, but their sum of 6 is refused below.
        if (checkCheckpointLimit(type, count, true)) {
            return true;
        }
        sum += count;
    }
    const int32_t n = levelObjectCount();
    const int32_t total = n + sum;
    if (total > kObjectLimit) {
        // A refusal shows the hard texts, as the other limits do.
        showLimitWarning(kObjectLimitWarning, kObjectLimit, kObjectLimit);
        return true;
    }
    if (total > kObjectSoftLimit) {
        showLimitWarning(kObjectLimitWarning, total, kObjectLimit);
    }
    return false;
}

// The object limit applies to every type, the checkpoint limit only to checkpoints. Reaching a
// limit exactly is allowed; only going past it returns true.
bool EditorController::checkCheckpointLimit(int32_t typeId, int32_t count, bool warn) {
    const int32_t n = levelObjectCount();
    if (count + n > kObjectLimit) {
        if (warn) {
            showLimitWarning(kObjectLimitWarning, kObjectLimit, kObjectLimit);
        }
        return true;
    }
    if (typeId != q::ObjectType::Checkpoint) {
        return false;
    }
    const int32_t m = m_world ? static_cast<int32_t>(m_world->checkpoints().list().size()) : 0;
    if (count + m > kCheckpointLimit) {
        if (warn) {
            showLimitWarning(kCheckpointLimitWarning, kCheckpointLimit, kCheckpointLimit);
        }
        return true;
    }
    if (warn && count + m > kCheckpointSoftLimit) {
        showLimitWarning(kCheckpointLimitWarning, count + m, kCheckpointLimit);
    }
    return false;
}

void EditorController::showLimitWarning(int32_t kind, int32_t count, int32_t limit) {
    // While a warning is on screen further ones are dropped, so they do not stack when one action
    // meets several limits.
    if (!m_scene || m_scene->findChildByTag(EditorWarningLayer::kTag)) {
        return;
    }
    // The count alone selects the wording: below the limit gives the soft texts, equal to it the
    // hard ones. This is why refusals pass the limit as the count.
    const bool soft = count < limit;
    // Each warning kind has its own bit; the mask keeps the shift within 32 bits.
    const uint32_t bit = 1u << (kind & 31);
    // Only the soft checkpoint warning is held back after its first showing. The soft object
    // warning and all hard ones can appear again.
    if (soft && kind == kCheckpointLimitWarning && (m_limitWarningsShown & bit)) {
        return;
    }
    const bool checkpoints = kind == kCheckpointLimitWarning;
    std::string title;
    std::string message;
    if (soft) {
        title = localizedText(checkpoints ? "EDITOR_WARNING_CHECKPOINT_LIMIT_WARNING_TITLE"
                                          : "EDITOR_WARNING_OBJECT_LIMIT_WARNING_TITLE");
        message = formatCounts(localizedText(checkpoints ? "EDITOR_WARNING_CHECKPOINT_LIMIT_WARNING_MESSAGE"
                                                         : "EDITOR_WARNING_OBJECT_LIMIT_WARNING_MESSAGE"),
                               count, limit);
    } else {
        title = localizedText(checkpoints ? "EDITOR_WARNING_CHECKPOINT_LIMIT_TITLE"
                                          : "EDITOR_WARNING_OBJECT_LIMIT_TITLE");
        message = localizedText(checkpoints ? "EDITOR_WARNING_CHECKPOINT_LIMIT_MESSAGE"
                                            : "EDITOR_WARNING_OBJECT_LIMIT_MESSAGE");
    }
    // The bit is set only if the layer was really shown, so a failed attempt does not use up the
    // single soft checkpoint warning.
    if (EditorWarningLayer::show(m_scene, title, message) && soft) {
        m_limitWarningsShown |= bit;
    }
}
