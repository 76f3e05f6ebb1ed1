/*
 * Supplies the editor panel with widgets and appliers for the colour of backgrounds and the entry
 * of eyes. A widget function reads the selected members, takes the value of the first one as the
 * value shown and notes whether the others agree. An applier turns the pushed number into a whole
 * id and writes it to the members of its own class, skipping the rest.
 * installSceneryPropertyHandlers registers both pairs.
 */
#include "game/elements/scenery/SceneryPropertyHandlers.h"

#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/Eyes.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "services/util/XmlAttributes.h"

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace q {

namespace {

constexpr int32_t kBackgroundColourProperty = 148;

// A pushed number as a whole number (a colour id, an entry): truncated toward zero, NaN 0, the int range
// saturating.
int32_t backgroundColourId(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // As a float the largest int rounds up to 2147483648, which no longer fits, so the comparison
    // includes equality.
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Members that are not backgrounds count as colour 0, so one of them beside a background of colour
// 3 makes the selection mixed. Without any background there is no widget.
std::unique_ptr<ObjectProperty> backgroundColourWidget(const std::vector<GameObject*>& members, int32_t id) {
    const Background* first = nullptr;
    int32_t shown = 0;
    bool allSame = true;
    for (const GameObject* member : members) {
        const auto* background = dynamic_cast<const Background*>(member);
        const int32_t colour = background ? background->colorId() : 0;
        if (!first && background) {
            first = background;
        }
        if (member == members.front()) {
            shown = colour;
        } else if (colour != shown) {
            allSame = false;
        }
    }
    if (!first) {
        return nullptr;
    }
    auto tab = std::make_unique<ObjectPropertyTab>(id, shown, allSame);
    tab->choiceNames.clear();
    tab->selectedIndex = -1;
    int32_t position = 0;
    // The choices come from the first background's definition, even when other members have
    // different ones.
    for (const XmlNode* entry = first->definition() ? first->definition()->first_node() : nullptr; entry;
         entry = entry->next_sibling()) {
        if (entry->type() != rapidxml::node_element) {
            continue;
        }
        // An entry without an id counts as 0. The first match is selected, and the index stays -1
        // when no entry has the shown id.
        if (xmlIntAttribute(entry, "id", 0) == shown && tab->selectedIndex < 0) {
            tab->selectedIndex = position;
        }
        // Named by place in the list and not by id, counting elements only.
        tab->choiceNames.push_back(backgroundColourChoiceName(position));
        ++position;
    }
    return tab;
}

void applyBackgroundColour(const std::vector<GameObject*>& members, int32_t, float value) {
    const int32_t id = backgroundColourId(value);
    for (GameObject* member : members) {
        if (auto* background = dynamic_cast<Background*>(member)) {
            background->setColorId(id);
        }
    }
}

constexpr int32_t kEyesEntryProperty = 47;

int32_t eyesEntryOf(const GameObject* member) {
    const auto* eyes = dynamic_cast<const Eyes*>(member);
    return eyes ? xmlIntAttribute(eyes->definition(), "id", 0) : 0;
}

// Appears for any selection that is not empty; members that are not eyes count as entry 0.
std::unique_ptr<ObjectProperty> eyesEntryWidget(const std::vector<GameObject*>& members, int32_t id) {
    if (members.empty()) {
        return nullptr;
    }
    const int32_t shown = eyesEntryOf(members.front());
    bool allSame = true;
    for (const GameObject* member : members) {
        allSame = allSame && eyesEntryOf(member) == shown;
    }
    return makeValueWidget(id, static_cast<float>(shown), allSame);
}

void applyEyesEntry(const std::vector<GameObject*>& members, int32_t id, float value) {
    // NaN leaves the eyes unchanged, whereas the background applier takes it as colour 0.
    if (std::isnan(value)) {
        return;
    }
    const int32_t entry = backgroundColourId(convertPropertyValue(id, value));
    for (GameObject* member : members) {
        if (auto* eyes = dynamic_cast<Eyes*>(member)) {
            eyes->setDefinitionId(entry);
        }
    }
}

} // namespace

const char* backgroundColourChoiceName(int32_t position) {
    // Grows only; a deque keeps the texts where they are.
    static std::deque<std::string> names;
    const size_t wanted = position < 0 ? 0u : static_cast<size_t>(position);
    // Adds the missing names up to the wanted one: position 2 gives "COLOR #3". A negative
    // position is treated as 0.
    while (names.size() <= wanted) {
        names.push_back("COLOR #" + std::to_string(names.size() + 1));
    }
    return names[wanted].c_str();
}

void installSceneryPropertyHandlers() {
    setPropertyWidgetCreator(kEyesEntryProperty, eyesEntryWidget);
    setPropertyValueApplier(kEyesEntryProperty, applyEyesEntry);
    setPropertyPickAdder(kEyesEntryProperty, nullptr);
    setPropertyPickClearer(kEyesEntryProperty, nullptr);
    setPropertyAlwaysRefreshes(kEyesEntryProperty, false);
    setPropertyWidgetCreator(kBackgroundColourProperty, backgroundColourWidget);
    setPropertyValueApplier(kBackgroundColourProperty, applyBackgroundColour);
    setPropertyPickAdder(kBackgroundColourProperty, nullptr);
    setPropertyPickClearer(kBackgroundColourProperty, nullptr);
    setPropertyAlwaysRefreshes(kBackgroundColourProperty, true);
}

} // namespace q
