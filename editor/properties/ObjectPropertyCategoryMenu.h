#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HelpMenuItem;
class ObjectPropertyLayer;

namespace engine {
class MenuItemLabel;
class Sprite;
namespace ui {
class Scale9Sprite;
}
} // namespace engine

namespace q {
class GameObject;
class ObjectProperty;
} // namespace q

// One folding section of the property panel: a header with the category's title and, unfolded, a
// row per property widget with its control, its link button and, for a single grouped object, the
// star that makes the group expose the property. The categories 101 (save as a group), 102 (show
// the group's hidden logic objects) and 103 (hide them) carry one action instead; 1337 lists what
// a group exposes of its members. Built only by the panel's rebuild.
class ObjectPropertyCategoryMenu : public engine::Layer {
public:
    // The tag of the popup it opens on the running scene.
    static constexpr int32_t kPopupTag = 100;
    static constexpr int32_t kSaveGroup = 101;
    static constexpr int32_t kShowHidden = 102;
    static constexpr int32_t kHideLogic = 103;
    static constexpr int32_t kGroupCategory = 1337;
    static constexpr int32_t kHelpTag = -1000;

    static ObjectPropertyCategoryMenu* create(int32_t categoryId, bool connectionTab, bool linkInputs,
                                              bool linkOutputs, bool groupWidth);
    bool init(int32_t categoryId, bool connectionTab, bool linkInputs, bool linkOutputs, bool groupWidth);

    // The fold state of every category, per (active layer value x 65536 + id), for the whole run.
    static std::map<int64_t, bool>& expandedStates();
    static int64_t foldKey(int32_t layerValue, int32_t categoryId);

    void addWidget(q::ObjectProperty* widget, q::GameObject* member = nullptr);
    void addRelevantId(int32_t propertyId) { m_relevantIds.push_back(propertyId); }
    // Header and rows; the panel's handlers are the rows' targets.
    void build(ObjectPropertyLayer* panel);

    void titlePressed(engine::Object* sender);
    void helpPressed(engine::Object* sender);
    // The enabled, visible help item under the GL point, or null.
    HelpMenuItem* hitTestItem(const engine::Point& point) const;
    HelpMenuItem* helpItem() const { return m_helpItem; }
    void groupActionPressed(engine::Object* sender, uint32_t events);

    int32_t categoryId() const { return m_categoryId; }
    bool expanded() const { return m_expanded; }
    float menuHeight() const { return m_menuHeight; }
    engine::Node* headerAnchor() const { return m_headerAnchor; }
    const std::vector<q::ObjectProperty*>& widgets() const { return m_widgets; }
    const std::vector<int32_t>& relevantIds() const { return m_relevantIds; }
    q::GameObject* memberOf(const q::ObjectProperty* widget) const;
    // The category's help lines ("name - description" of each property that has a description).
    const std::string& helpText() const { return m_helpText; }
    // The row controls by property id (the last row's for repeated ids).
    engine::Node* controlOf(int32_t propertyId) const;

    static constexpr float kGroupExtraWidth = 35.0f;

private:
    void buildHeader();
    void buildRows();
    void buildRow(q::ObjectProperty* widget, q::GameObject* member, float& y);
    void buildHelp();

    ObjectPropertyLayer* m_panel = nullptr;
    int32_t m_categoryId = -1;
    bool m_expanded = true;
    float m_menuHeight = 0.0f;
    float m_headerHeight = 0.0f;
    float m_titleScale = 0.48f;
    engine::ui::Scale9Sprite* m_background = nullptr;
    std::vector<int32_t> m_relevantIds;
    std::vector<q::ObjectProperty*> m_widgets;
    std::map<const q::ObjectProperty*, q::GameObject*> m_memberOfWidget;
    engine::Node* m_headerAnchor = nullptr;
    bool m_connectionTab = false;
    bool m_linkInputs = true;
    bool m_linkOutputs = true;
    bool m_groupWidth = false;
    std::string m_helpText;
    std::map<int32_t, engine::Node*> m_controls;
    HelpMenuItem* m_helpItem = nullptr;
};
