// The editing screen's touches on the level: each touch takes a role when it begins (the handle, the
// ring, a connector, the rubber band) or is a plain touch that taps or pans; edge scrolling while the
// selection is dragged or the rubber band drawn.
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"

#include "editor/catalogue/ObjectSelector.h"
#include "editor/lines/EditorPropertyLine.h"
#include "editor/model/EditorController.h"
#include "editor/screen/EditorScene.h"
#include "editor/tools/AreaSelectTool.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/player/Avatar.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/audio/SoundEvents.h"
#include "services/layout/ScreenLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTouchPointsPerMetre = 64.0f;

float distance(const engine::Point& a, const engine::Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

q::Position levelPosition(const engine::Point& level) {
    return q::Position{level.x, level.y, 0.0f};
}

// An avatar joins the picked list only while it belongs to the neutral player.
bool pickable(q::GameObject* object) {
    // Objects whose type id is not 0 can be picked without further test. The rest must cast to an
    // avatar, and one that has no player set is refused.
    if (object->typeId() != 0) {
        return true;
    }
    const q::Avatar* avatar = q::objectAs<q::Avatar>(object);
    return avatar && avatar->player && avatar->player->index == 4;
}

// Whether the screen point lies on the gizmo's input (or output) connector; the connectors answer
// in their menu's space.
bool onConnector(const ObjectGroupSelection& selection, const engine::Point& point, bool input) {
    // The gizmo may have no connector menu at the moment; then no point counts as a hit.
    engine::Node* menu = selection.m_connectionButtons;
    if (!menu) {
        return false;
    }
    const engine::Point local = menu->convertToNodeSpace(point);
    return input ? selection.hitsInputButton(local) : selection.hitsOutputButton(local);
}

} // namespace

double EditorScreenLayer::now() const {
    return EditorController::nowMs();
}

float EditorScreenLayer::parallax() const {
    // moveCameraBy and panCamera divide by this value, so a layer parallax of 0 is replaced by 1.
    const float p = m_controller->picking().activeParallax();
    return p != 0.0f ? p : 1.0f;
}

void EditorScreenLayer::clearRoles() {
    m_dragTouch = nullptr;
    m_rotateTouch = nullptr;
}

// Gives back the reference that onTouchesMoved took with retain(). The pointer is cleared so that
// the next band creates a fresh tool, and calling this without a tool does nothing.
void EditorScreenLayer::dropAreaTool() {
    if (m_areaTool) {
        m_areaTool->removeFromParentWithCleanup(true);
        m_areaTool->release();
        m_areaTool = nullptr;
    }
}

void EditorScreenLayer::moveCameraBy(float dx, float dy) {
    engine::Point target = m_controller->camera().target;
    // A layer with parallax 0.5 shifts by half the camera's movement, so a dx of 10 moves the
    // target by 20 to scroll that layer by 10. The vertical movement is not scaled.
    target.x += dx / parallax();
    target.y += dy;
    m_controller->camera().target = m_controller->editedWorld()->clampEditorCameraPoint(target);
}

void EditorScreenLayer::takeCatalogueDrag(engine::Touch* touch) {
    m_dragTouch = touch;
    // With no grab offset, updateTouchStep puts the selection exactly under the finger instead of
    // keeping a distance to the handle.
    m_grabOffset = engine::Point(0.0f, 0.0f);
    m_catalogueDrag = true;
}

void EditorScreenLayer::onTouchesBegan(engine::Set* touches, void*) {
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        const engine::Point p = touch->getLocation();
        const double time = now();
        // The times and the start point are recorded before the mode is tested, because panCamera
        // needs the last event time in wizard mode too. The end and cancel handlers erase them in
        // every mode.
        m_beginTimes[touch] = time;
        m_lastEventTimes[touch] = time;
        m_startPoints[touch] = p;
        if (m_controller->mode() != EditorMode::Editing) {
            continue;
        }
        ObjectGroupSelection& selection = m_controller->selection();
        // The gizmo takes roles in pick mode 1 alone. The tests run in order of priority: the
        // handle within 90 points, then the connectors, then the ring, so a point that fits
        // several gets the first.
        if (m_controller->pickMode() == 1) {
            const engine::Point handle = selection.handlePosition();
            if (distance(p, handle) < 90.0f) {
                m_dragTouch = touch;
                m_dragStart = p;
                // Keeps the selection from jumping to the finger: if the handle is at x 300 and
                // the finger lands at 310, the offset is 10 points, and updateTouchStep subtracts
                // it from each new position.
                m_grabOffset = engine::Point(p.x - handle.x, p.y - handle.y);
                selection.setHandleOpacity(true);
            } else if (onConnector(selection, p, true) || onConnector(selection, p, false)) {
                // Where both connectors answer for the point, the input one wins.
                const bool input = onConnector(selection, p, true);
                q::GameObject* first = selection.members().front();
                const q::Position at = levelPosition(m_controller->screenToLevel(p));
                World* const world = m_controller->editedWorld();
                // The selection's first member holds the fixed end of the line: the end of an
                // input line, the start of an output line. The other end follows the finger.
                EditorPropertyLine* line =
                    input ? new EditorPropertyLine(world, nullptr, kNoLink, first, kNoLink)
                          : new EditorPropertyLine(world, first, kNoLink, at);
                // The constructor used for an input line takes no point for its free start, so the
                // start has to be set here before the line is added to the world.
                if (input) {
                    m_inputLinkTouch = touch;
                    line->updateStartFromPoint(at);
                } else {
                    m_outputLinkTouch = touch;
                    line->updateEndFromPoint(at);
                }
                // The map finds the line again for this touch; removeLinkLine uses it to take the
                // line out of the world and then drops the entry.
                m_linkLines[touch] = line;
                world->addObject(line, false, true);
            } else if (selection.isOnRotateRing(p)) {
                m_rotateTouch = touch;
                m_rotateStart = p;
                // The handle is brighter while the ring is held; the end and cancel handlers set
                // it back to 100.
                if (engine::Sprite* handle = selection.m_handle) {
                    handle->setOpacity(200);
                }
            }
        }
        // The objects are picked even when the touch has a role, because releasing the handle or
        // ring without moving it selects the object beneath.
        std::vector<q::GameObject*> hits;
        m_controller->pickAt(p, nullptr, &hits);
        std::vector<q::GameObject*> kept;
        for (q::GameObject* hit : hits) {
            if (pickable(hit)) {
                kept.push_back(hit);
            }
        }
        // A touch with nothing pickable under it gets no entry at all. onTouchesEnded takes the
        // missing entry as a tap on empty level.
        if (!kept.empty()) {
            m_picked[touch] = std::move(kept);
        }
        const bool hasRole = touch == m_dragTouch || touch == m_rotateTouch || touch == m_inputLinkTouch ||
                             touch == m_outputLinkTouch;
        // One finger at most draws the band, and a finger that holds part of the gizmo never does.
        // The band itself appears later, once the finger has moved more than 20 points.
        if (!hasRole && m_controller->isMultiSelect() && !m_areaTouch) {
            m_areaTouch = touch;
            m_areaStart = p;
            // The view is remembered so that the band's first corner can be shifted back by
            // however far the view scrolls meanwhile.
            m_viewAtAreaStart = m_controller->viewPosition().position;
        }
    }
}

void EditorScreenLayer::hover(const engine::Point& point, EditorPropertyLine* line) {
    (void)line;
    // The selection's first member fills the known end of the link: the target while an input line
    // is drawn, otherwise the source. The search looks for an object for the other end.
    EditorLinkEnds ends;
    q::GameObject* first =
        m_controller->selection().empty() ? nullptr : m_controller->selection().members().front();
    if (m_inputLinkTouch) {
        ends.target = first;
    } else {
        ends.source = first;
    }
    q::GameObject* target = m_controller->findLinkTarget(point, ends, nullptr);
    // A target inside the selection is shown through the scratch group's first member, where there
    // is one. endLinkTouch likewise links through the scratch group in that case.
    if (target && m_controller->selection().contains(target) &&
        !m_controller->scratchGroup().members().empty()) {
        target = m_controller->scratchGroup().members().front();
    }
    if (target) {
        m_controller->setHoveredObject(target);
    } else {
        m_controller->clearHoveredObject();
    }
}

void EditorScreenLayer::onTouchesMoved(engine::Set* touches, void*) {
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        const engine::Point p = touch->getLocation();
        const engine::Point q = touch->getPreviousLocation();
        const EditorMode mode = m_controller->mode();
        // Marks a move that pans or draws the band. Outside pick mode 1 every editing touch
        // counts; inside it, only a touch without a gizmo role, and only while no finger holds the
        // handle or the ring.
        bool asEmpty = mode == EditorMode::Editing && m_controller->pickMode() != 1;
        if (mode == EditorMode::Editing && m_controller->pickMode() == 1) {
            ObjectGroupSelection& selection = m_controller->selection();
            auto line = m_linkLines.find(touch);
            if (touch == m_dragTouch) {
                // Moving left ends the state that isDraggingFromCatalogue reports. The selection
                // itself is moved in updateTouchStep, so that it keeps following while the finger
                // rests at an edge and the view scrolls.
                if (p.x - q.x < 0.0f) {
                    m_catalogueDrag = false;
                }
            } else if (touch == m_rotateTouch) {
                selection.rotateByDrag(q, p);
            } else if (touch == m_inputLinkTouch && line != m_linkLines.end()) {
                line->second->updateStartFromPoint(levelPosition(m_controller->screenToLevel(p)));
                hover(p, line->second);
            } else if (touch == m_outputLinkTouch && line != m_linkLines.end()) {
                line->second->updateEndFromPoint(levelPosition(m_controller->screenToLevel(p)));
                hover(p, line->second);
            } else if (touch != m_inputLinkTouch && touch != m_outputLinkTouch &&
                       (m_dragTouch || m_rotateTouch)) {
                // A second finger turns the selection about the held handle.
                selection.rotateByDrag(q, p);
            } else if (touch != m_inputLinkTouch && touch != m_outputLinkTouch) {
                asEmpty = true;
            }
        }
        if (asEmpty) {
            if (!m_controller->isMultiSelect()) {
                panCamera(p, q, touch);
            } else if (touch == m_areaTouch && distance(p, m_areaStart) > 20.0f) {
                if (!m_areaTool) {
                    m_areaTool = AreaSelectTool::create();
                    if (m_areaTool) {
                        // The member pointer holds its own reference beside the parent's;
                        // dropAreaTool releases it.
                        m_areaTool->retain();
                        addChildWithZ(m_areaTool, kAreaToolZ);
                    }
                }
                const engine::Point view = m_controller->viewPosition().position;
                // The first corner moves against the view: begun at x 200 with the view at 1000,
                // it is drawn at 150 once the view has reached 1050. The size below turns negative
                // when the finger is left of or below that corner.
                const engine::Point s(m_areaStart.x + m_viewAtAreaStart.x - view.x,
                                      m_areaStart.y + m_viewAtAreaStart.y - view.y);
                if (m_areaTool) {
                    m_areaTool->setPosition(s);
                    m_areaTool->setContentSize(engine::Size(p.x - s.x, p.y - s.y));
                }
                m_controller->pickInRect(s, p);
            }
        } else if (mode == EditorMode::Wizard) {
            panCamera(p, q, touch);
        }
        // Stored after the move is handled, since panCamera measures the time from the previous
        // event. Stored earlier, it would leave an interval of almost nothing.
        m_lastEventTimes[touch] = now();
    }
}

void EditorScreenLayer::panCamera(const engine::Point& current, const engine::Point& previous,
                                  engine::Touch* touch) {
    engine::Point target = m_controller->camera().target;
    // A fast finger moves the level further; a move with no time since the last one (two events
    // with one time stamp) moves it by its own length only.
    auto boosted = [&](float d) {
        auto last = m_lastEventTimes.find(touch);
        const double interval = last != m_lastEventTimes.end() ? now() - last->second : 0.0;
        const double v = interval > 0.0 ? d * 0.001 / interval : 0.0;
        if (std::fabs(v) >= 1000.0) {
            const double over = (std::fabs(v) - 1000.0) / 10000.0;
            return static_cast<float>(d * (1.0 + over * over));
        }
        return d;
    };
    // Previous minus current moves the camera against the finger, so the level goes along with it.
    // A finger going from 100 to 110 at parallax 0.5 moves the target by -20 when no boost
    // applies.
    target.x += boosted(previous.x - current.x) / parallax();
    if (m_controller->freeVertical()) {
        target.y += boosted(previous.y - current.y);
    }
    m_controller->camera().target = m_controller->editedWorld()->clampEditorCameraPoint(target);
}

// The scroll grows with the depth in the band and is capped at the safe area's edge. With a band
// of 100 points, a left edge at 0 and a rate of 0.2, x 40 gives -12, and x 0 or less gives -20.
// The rate must not be negative, or the clamp bounds would be in the wrong order.
bool EditorScreenLayer::edgeBand(const engine::Point& point, float rate, float* dx, float* dy) const {
    // The band is 100 points divided by the content scale, so 50 points wide at a scale of 2.
    const float m = 100.0f / engine::Director::instance()->getContentScaleFactor();
    const float left = safeAreaLeft();
    const float right = safeAreaRight();
    const float bottom = safeAreaBottom();
    const float top = safeAreaTop();
    bool inBand = true;
    if (point.x < left + m) {
        *dx = std::clamp((point.x - (left + m)) * rate, -rate * m, 0.0f);
    } else if (point.x > right - m) {
        *dx = std::clamp((point.x - (right - m)) * rate, 0.0f, rate * m);
    } else {
        *dx = 0.0f;
        inBand = false;
    }
    *dy = 0.0f;
    // Vertical scrolling does not affect the result: a point in the top or bottom band alone sets
    // dy and still returns false.
    if (m_controller->freeVertical()) {
        if (point.y < bottom + m) {
            *dy = std::clamp((point.y - (bottom + m)) * rate, -rate * m, 0.0f);
        } else if (point.y > top - m) {
            *dy = std::clamp((point.y - (top - m)) * rate, 0.0f, rate * m);
        }
    }
    return inBand;
}

void EditorScreenLayer::updateTouchStep(float dt) {
    if (m_controller->mode() != EditorMode::Editing) {
        return;
    }
    // Runs on every step rather than on touch events, so scrolling and dragging go on under a
    // resting finger.
    if (m_controller->pickMode() == 1 && m_dragTouch) {
        const engine::Point p = m_dragTouch->getLocation();
        s_edgeScrollSpeed += dt * 0.1f;
        float dx = 0.0f;
        float dy = 0.0f;
        // The rate is copied before the reset below, so this step uses the value just raised. It
        // grows by 0.1 per unit of dt while the finger stays in a side band and falls back to 0.2
        // outside, even if the finger is in the top or bottom band.
        const float rate = s_edgeScrollSpeed;
        if (!edgeBand(p, rate, &dx, &dy)) {
            s_edgeScrollSpeed = 0.2f;
        }
        if (dx != 0.0f || dy != 0.0f) {
            moveCameraBy(dx, dy);
        }
        const engine::Point level = m_controller->screenToLevel(p);
        // The level position is in metres and the grab offset in points, so the offset is divided
        // before it is subtracted.
        m_controller->selection().moveSelectionTo(q::Position{level.x - m_grabOffset.x / kTouchPointsPerMetre,
                                                              level.y - m_grabOffset.y / kTouchPointsPerMetre,
                                                              0.0f});
    }
    // The tool exists only once the band has been drawn, so a finger resting near an edge before
    // that scrolls nothing. The rate stays at 0.2 here and does not build up as it does for a
    // dragged selection.
    if (m_areaTouch && m_areaTool) {
        const engine::Point p = m_areaTouch->getLocation();
        float dx = 0.0f;
        float dy = 0.0f;
        edgeBand(p, 0.2f, &dx, &dy);
        if (dx != 0.0f || dy != 0.0f) {
            moveCameraBy(dx, dy);
        }
        const engine::Point view = m_controller->viewPosition().position;
        const engine::Point s(m_areaStart.x + m_viewAtAreaStart.x - view.x,
                              m_areaStart.y + m_viewAtAreaStart.y - view.y);
        m_areaTool->setPosition(s);
        m_areaTool->setContentSize(engine::Size(p.x - s.x, p.y - s.y));
        m_controller->pickInRect(s, p);
    }
}

void EditorScreenLayer::commitMove() {
    ObjectGroupSelection& selection = m_controller->selection();
    // Without an uncommitted move nothing is pushed, so callers may call this freely, as
    // onTouchesEnded does after each touch.
    if (selection.hasUncommittedMove()) {
        m_controller->pushUndoSnapshot();
        selection.setModified(false);
    }
}

void EditorScreenLayer::selectAlone(q::GameObject* object) {
    // With the selection emptied first, the toggle adds the object even if it was a member before.
    m_controller->selection().deselectAll();
    m_controller->toggleObjectInSelection(object, true);
    keepSelectionInView();
    refreshPropertyPanel();
}

// Handles a release that counts as a tap on an object. It reads the records of the touch and the
// current roles, so onTouchesEnded calls it before it clears either.
void EditorScreenLayer::endTaps(engine::Touch* touch, const engine::Point& p) {
    auto picked = m_picked.find(touch);
    if (picked == m_picked.end() || picked->second.empty()) {
        return;
    }
    const std::vector<q::GameObject*>& list = picked->second;
    q::GameObject* g = list.front();
    std::vector<q::GameObject*> under;
    m_controller->pickAt(p, nullptr, &under);
    // The front object from the touch's start must still lie under the finger at release, and no
    // link line may be in progress.
    if (std::find(under.begin(), under.end(), g) == under.end() || m_inputLinkTouch || m_outputLinkTouch) {
        return;
    }
    const engine::Point start = m_startPoints[touch];
    const engine::Point moved(p.x - start.x, p.y - start.y);
    const double held = now() - m_beginTimes[touch];
    // Repeated taps count as one.
    const bool tapFlag = touch->tapCount >= 1;
    // The squared distance must stay below 50, about 7 points: a move of 5 by 4 gives 41 and
    // passes, 5 by 5 gives 50 and fails. A touch with no tap count must also end within 3000 ms.
    if (!(moved.x * moved.x + moved.y * moved.y < 50.0f && (tapFlag || held < 3000.0))) {
        return;
    }
    ObjectGroupSelection& selection = m_controller->selection();
    // Near the gizmo the drag role is dropped, so the tap goes on to the object instead of
    // stopping at the role test below. onTouchesEnded then skips its own handling of a released
    // handle.
    if (m_dragTouch && m_controller->isNearGizmo(p)) {
        m_catalogueDrag = false;
        m_dragTouch = nullptr;
        selection.setHandleOpacity(false);
    }
    if (m_controller->pickMode() == 0) {
        m_controller->toggleObjectInSelection(g, tapFlag);
        refreshPropertyPanel();
        return;
    }
    if (m_dragTouch && m_dragTouch != touch) {
        m_controller->toggleObjectInSelection(g, tapFlag);
        refreshPropertyPanel();
        // Another finger holds the handle, and the toggle may have moved it. The offset is
        // measured again from that finger, or the selection would jump on the next step.
        const engine::Point handle = selection.handlePosition();
        const engine::Point at = m_dragTouch->getLocation();
        m_grabOffset = engine::Point(at.x - handle.x, at.y - handle.y);
        return;
    }
    // The finger on the handle, and any finger while the ring is held, selects nothing here.
    if (touch == m_dragTouch || m_rotateTouch) {
        return;
    }
    // A pending move enters the history before the tap changes which objects are selected.
    commitMove();
    if (m_ctrlHeld) {
        m_controller->toggleObjectInSelection(g, true);
    } else if (selection.memberOrIconOf(g)) {
        selection.deselectAll();
        if (list.size() == 1) {
            m_controller->setPickMode(0);
        } else {
            // The tap cycles to the next object under the finger outside the tapped one's group.
            ObjectGroupRegistry* registry = m_controller->editedWorld()->m_groups;
            q::ObjectGroup* group = registry ? registry->findGroupOf(g) : nullptr;
            q::GameObject* next = nullptr;
            // With A, B and C under the finger and A and B in one group, a tap on A selects C. If
            // the group holds all three, nothing is left to cycle to and the pick mode returns to
            // 0. Without a group the second object is taken.
            if (group) {
                for (q::GameObject* candidate : list) {
                    if (!group->contains(candidate)) {
                        next = candidate;
                        break;
                    }
                }
            } else {
                next = list[1];
            }
            if (next) {
                m_controller->toggleObjectInSelection(next, true);
            } else {
                m_controller->setPickMode(0);
            }
        }
    } else if (tapFlag) {
        selection.deselectAll();
        m_controller->toggleObjectInSelection(g, true);
        keepSelectionInView();
    } else if (moved.x == 0.0f && moved.y == 0.0f) {
        m_controller->toggleObjectInSelection(g, true);
    }
    refreshPropertyPanel();
}

void EditorScreenLayer::removeLinkLine(engine::Touch* touch, bool withSound) {
    auto line = m_linkLines.find(touch);
    // A touch without a line is accepted and makes no sound.
    if (line == m_linkLines.end()) {
        return;
    }
    m_controller->editedWorld()->removeObject(line->second, true);
    m_linkLines.erase(line);
    if (withSound) {
        const engine::Point view = m_controller->viewPosition().position;
        playSoundEventAt(46, view.x / kTouchPointsPerMetre, view.y / kTouchPointsPerMetre, 0.3f, -5.0f);
    }
}

void EditorScreenLayer::endLinkTouch(engine::Touch* touch, const engine::Point& p, bool input) {
    ObjectGroupSelection& selection = m_controller->selection();
    // Released on the connector it started from, the touch makes no link. It disconnects that
    // whole side of the selection instead.
    if (onConnector(selection, p, input)) {
        removeLinkLine(touch, true);
        (input ? m_inputLinkTouch : m_outputLinkTouch) = nullptr;
        m_controller->clearHoveredObject();
        const bool removed =
            input ? m_controller->disconnectSelectionInputs() : m_controller->disconnectSelectionOutputs();
        if (removed) {
            refreshPropertyPanel();
            const engine::Point view = m_controller->viewPosition().position;
            playSoundEventAt(46, view.x / kTouchPointsPerMetre, view.y / kTouchPointsPerMetre, 0.3f, -5.0f);
        }
        return;
    }
    if (m_linkLines.count(touch)) {
        EditorLinkEnds ends;
        q::GameObject* first = selection.empty() ? nullptr : selection.members().front();
        (input ? ends.target : ends.source) = first;
        int32_t property = kNoLink;
        q::GameObject* target = m_controller->findLinkTarget(p, ends, &property);
        if (target) {
            // A target that is itself selected cannot be linked through the selection, so the
            // scratch group takes its place as the linking group.
            const bool inSelection = selection.contains(target);
            q::ObjectGroup& group =
                inSelection ? m_controller->scratchGroup() : static_cast<q::ObjectGroup&>(selection);
            // With no single property found, the panel lets the choice be made. A target inside
            // the selection swaps the direction: an input line dropped on an outside object passes
            // inputs true and outputs false, on a member the reverse. Otherwise makeLink is tested
            // before it is called, since calling an empty std::function throws.
            if (property == kNoLink) {
                openConnectionPanel(&group, target, input ? !inSelection : inSelection,
                                    input ? inSelection : !inSelection);
            } else if (!group.members().empty() && makeLink && makeLink(group, property, target)) {
                const engine::Point view = m_controller->viewPosition().position;
                playSoundEventAt(46, view.x / kTouchPointsPerMetre, view.y / kTouchPointsPerMetre, 0.3f,
                                 0.0f);
                // One step in the history, whatever else the touch changed.
                selection.setModified(true);
                commitMove();
            }
        }
        // The line was a preview, so it goes whether or not a link was made.
        removeLinkLine(touch, false);
    }
    (input ? m_inputLinkTouch : m_outputLinkTouch) = nullptr;
    m_controller->clearHoveredObject();
}

void EditorScreenLayer::onTouchesEnded(engine::Set* touches, void*) {
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        const engine::Point p = touch->getLocation();
        if (m_controller->mode() == EditorMode::Editing) {
            ObjectGroupSelection& selection = m_controller->selection();
            const bool tapFlag = touch->tapCount >= 1;
            auto picked = m_picked.find(touch);
            q::GameObject* g =
                picked != m_picked.end() && !picked->second.empty() ? picked->second.front() : nullptr;
            endTaps(touch, p);
            // A tap that began on empty level with no role held by any finger commits the pending
            // move and returns to pick mode 0.
            if (picked == m_picked.end() && !m_dragTouch && !m_rotateTouch && !m_inputLinkTouch &&
                !m_outputLinkTouch && tapFlag) {
                commitMove();
                m_controller->setPickMode(0);
            }
            if (touch == m_dragTouch) {
                m_dragTouch = nullptr;
                m_catalogueDrag = false;
                selection.setHandleOpacity(false);
                // Released within 1 point of where it was grabbed, the handle counts as a tap on
                // the object beneath it, which becomes the whole selection.
                if (tapFlag && g && distance(m_dragStart, p) < 1.0f) {
                    selectAlone(g);
                }
            }
            if (touch == m_rotateTouch) {
                m_rotateTouch = nullptr;
                if (engine::Sprite* handle = selection.m_handle) {
                    handle->setOpacity(100);
                }
                if (tapFlag && g && distance(m_rotateStart, p) < 1.0f) {
                    selectAlone(g);
                }
            }
            if (touch == m_areaTouch) {
                // Without a tool the finger never drew a band, so the selection stays as it is.
                if (m_areaTool) {
                    m_controller->applyAreaSelection(m_dragTouch != nullptr);
                    // Read after the area is applied, because the new members can move the handle.
                    // A finger still holding it needs a new grab offset.
                    const engine::Point handle = selection.handlePosition();
                    if (m_dragTouch) {
                        const engine::Point at = m_dragTouch->getLocation();
                        m_grabOffset = engine::Point(at.x - handle.x, at.y - handle.y);
                    }
                    const float windowWidth = engine::Director::instance()->getWindowSize().width;
                    if (handle.x < 0.0f || handle.x > windowWidth) {
                        const engine::Point level = m_controller->screenToLevel(handle);
                        // The camera target is the view's left edge in points: a handle at 20
                        // metres in a window 800 wide gives 1280 - 400 = 880, which centres it.
                        m_controller->camera().target.x = level.x * kTouchPointsPerMetre - windowWidth / 2;
                    }
                    refreshPropertyPanel();
                }
                m_areaTouch = nullptr;
                dropAreaTool();
                // Multi-select serves for one touch: it is switched off even if the finger lifted
                // before a band appeared.
                m_controller->setMultiSelect(false);
                refreshMultiSelectButton();
            }
            if (touch == m_inputLinkTouch) {
                endLinkTouch(touch, p, true);
            } else if (touch == m_outputLinkTouch) {
                endLinkTouch(touch, p, false);
            }
            // What the touch changed goes into the history as one step.
            commitMove();
        }
        // Done last, since the steps above read these records, and in every mode, since
        // onTouchesBegan fills the times and start point in every mode. A leftover entry could be
        // taken for a later touch at the same address.
        m_picked.erase(touch);
        m_startPoints.erase(touch);
        m_beginTimes.erase(touch);
        m_lastEventTimes.erase(touch);
    }
}

// A cancelled touch selects nothing, makes no link and pushes no history. What it has already
// moved or turned stays, and multi-select stays on.
void EditorScreenLayer::onTouchesCancelled(engine::Set* touches, void*) {
    for (engine::Object* object : *touches) {
        auto* touch = static_cast<engine::Touch*>(object);
        m_picked.erase(touch);
        m_startPoints.erase(touch);
        m_beginTimes.erase(touch);
        m_lastEventTimes.erase(touch);
        ObjectGroupSelection& selection = m_controller->selection();
        if (touch == m_dragTouch) {
            m_dragTouch = nullptr;
            m_catalogueDrag = false;
            selection.setHandleOpacity(false);
        }
        if (touch == m_rotateTouch) {
            m_rotateTouch = nullptr;
            if (engine::Sprite* handle = selection.m_handle) {
                handle->setOpacity(100);
            }
        }
        if (touch == m_areaTouch) {
            m_areaTouch = nullptr;
            dropAreaTool();
        }
        if (touch == m_inputLinkTouch) {
            m_inputLinkTouch = nullptr;
        }
        if (touch == m_outputLinkTouch) {
            m_outputLinkTouch = nullptr;
        }
        // Looked up by touch rather than by role, since the roles have already been cleared above.
        if (m_linkLines.count(touch)) {
            removeLinkLine(touch, true);
            m_controller->clearHoveredObject();
        }
    }
}

void EditorScreenLayer::keepSelectionInView() {
    ObjectGroupSelection& selection = m_controller->selection();
    if (selection.empty()) {
        return;
    }
    const engine::Point handle = selection.handlePosition();
    const float frameWidth = engine::Director::instance()->getWindowSize().width;
    if (handle.x < 0.0f || handle.x > frameWidth) {
        const engine::Point view = m_controller->viewPosition().position;
        // Only the horizontal position changes. With the view at 1000, the handle at 900 and a
        // window 800 wide, the target becomes 1500, which brings the handle to 400 at parallax 1.
        m_controller->camera().target = engine::Point(view.x + handle.x - frameWidth / 2, view.y);
    }
}
