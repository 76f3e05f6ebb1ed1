#pragma once

#include "editor/lines/Line.h"
#include "engine/core/math/Point.h"
#include "game/objects/core/GameObject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

class World;

// The level object (type 14) that shows one link between two level objects in an editor world: a
// coloured Line from the object that owns the linked property (the source) to the linked object
// (the target). Lines are never written to level files; the link setters make them again whenever
// a link is made. The world owns a line once it is added; the line owns its Line node, which it
// hands to the world render layer itself.
class EditorPropertyLine : public q::GameObject {
public:
    static constexpr int32_t kNoProperty = 415;
    static constexpr int32_t kDrawOrder = 505090;
    static constexpr float kPulseDuration = 1.0f;

    // A line for a link made by a link setter: {source, property} to {target, 415}, added to the
    // world. Null outside an editor world.
    static EditorPropertyLine* createForProperty(World* world, q::GameObject* source, q::GameObject* target,
                                                 int32_t propertyId);
    // The colour of a property's line type (0, 1 and any other).
    static std::array<float, 4> colorForProperty(int32_t propertyId);
    // Whether a line made now shows, while the editor's test play decides it (its visibility
    // mask); no answer outside a test play. The editor's controller installs it.
    static inline std::function<std::optional<bool>()> testPlayShowsLines;

    // Lines made for a world draw into its render layer from the start; lines made without one
    // (tests) hold their node alone. Coloured by the source property's line type.
    EditorPropertyLine(World* world, q::GameObject* source, int32_t sourceProperty, q::GameObject* target,
                       int32_t targetProperty);
    EditorPropertyLine(World* world, q::GameObject* source, int32_t sourceProperty, q::GameObject* target,
                       int32_t targetProperty, const std::array<float, 4>& color);
    // A line with no target whose both ends stand on the level point (metres): a link being dragged
    // out. The caller adds it to the world.
    EditorPropertyLine(World* world, q::GameObject* source, int32_t sourceProperty, const q::Position& point);
    ~EditorPropertyLine() override;
    EditorPropertyLine(const EditorPropertyLine&) = delete;
    EditorPropertyLine& operator=(const EditorPropertyLine&) = delete;

    // The ends follow their objects (an end with no object stays).
    void updateStart();
    void updateEnd();
    // A free end follows a level point (metres, in the edited layer).
    void updateStartFromPoint(const q::Position& point);
    void updateEndFromPoint(const q::Position& point);
    // Lines have no controls of their own: nothing to refresh.
    void updateVisibility() {}
    float startOffset() const;
    float endOffset() const;

    void startPulse();
    void finishPulse();

    // Where the flow of the line starts and ends (the target first on reversed lines); null for a
    // missing end.
    q::GameObject* flowOrigin() const { return m_line->reversed ? target : source; }
    q::GameObject* flowDestination() const { return m_line->reversed ? source : target; }
    bool hasBothEnds() const { return source && target; }

    Line* line() const { return m_line; }

    // GameObject
    std::string name() const override { return "Property line"; }
    int32_t typeId() const override { return q::ObjectType::PropertyLine; }
    void createBody(const q::Position&, float) override {}
    // Hidden while either end is hidden.
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void setOpacity(float) override {}
    void reset() override;
    bool canMove() const override { return false; }
    bool canRotate() const override { return false; }
    bool canClone() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool canGroup() const override { return false; }
    bool canDelete() const override { return true; }
    bool canSaveInGroup() const override { return true; }

    q::GameObject* source = nullptr;
    int32_t sourceProperty = kNoProperty;
    q::GameObject* target = nullptr;
    int32_t targetProperty = kNoProperty;
    // The lines this line's pulse continues into.
    std::set<EditorPropertyLine*> successors;
    float pulseElapsed = 0.0f;
    float pulseDuration = kPulseDuration;

private:
    void setUp(const std::array<float, 4>& color);
    // A level point (metres) of the layer in the line's node space (points).
    engine::Point toLinePoint(const q::Position& point, int32_t fromLayer) const;
    void markMoved();
    void setStartPoint(const engine::Point& at);
    void setEndPoint(const engine::Point& at);

    Line* m_line = nullptr; // retained
};
