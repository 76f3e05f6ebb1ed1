/*
 * Files the animation data of a layout document per node and turns one timeline at a time into
 * engine actions. The base values and tracks are filed first; runTimeline then walks the nodes,
 * sets or tweens their starting values and runs a sequence for each track with two or more
 * keyframes. The root node carries the timeline's clock: a delay that ends in timelineCompleted,
 * beside the callback and sound sequences. Completion tells the listeners and may start a chained
 * timeline through runTimeline again. Nodes are held as plain pointers, so their entries must be
 * moved or dropped before a node is freed.
 */
#include "ui/reader/LayoutTimelineManager.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/actions/ActionEase.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/nodeactions/ActionInstant.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "ui/reader/LayoutReader.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/reader/LayoutTimelineRotateTo.h"
#include "ui/reader/LayoutTimelineSetFrame.h"
#include "ui/reader/LayoutTimelineSound.h"
#include "ui/reader/LayoutTimelineStepEase.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Point layoutAbsolutePosition(const Point& p, uint32_t type, const Size& c) {
    switch (type) {
    case 0:
        return p;
    case 1:
        return Point(p.x, c.height - p.y);
    case 2:
        return Point(c.width - p.x, c.height - p.y);
    case 3:
        return Point(c.width - p.x, p.y);
    case 4:
        // A percentage of 33 in a container 320 wide gives 105.6, which becomes 105.
        return Point(std::trunc(p.x * c.width / 100.0f), std::trunc(p.y * c.height / 100.0f));
    case 5:
        return Point(p.x * LayoutReader::resolutionScale, p.y * LayoutReader::resolutionScale);
    default:
        return Point(0.0f, 0.0f);
    }
}

LayoutTimelineManager::~LayoutTimelineManager() {
    // This is the only plain pointer here that holds a reference; the root, the owner, the
    // delegate and the filed nodes are not released.
    if (m_completionTarget)
        m_completionTarget->release();
}

LayoutTimelineManager* LayoutTimelineManager::create() {
    return initAndAutorelease(new LayoutTimelineManager(), alreadyInitialised);
}

void LayoutTimelineManager::setCompletionCallback(Object* target, CompletionCallback callback) {
    assignRetained(m_completionTarget, target);
    m_completionCallback = callback;
}

Size LayoutTimelineManager::containerSize(Node* node) const {
    // A null node stands for the missing parent of a topmost node, which is laid out in the root
    // container instead.
    return node ? node->getContentSize() : m_rootContainerSize;
}

void LayoutTimelineManager::setBaseValue(LayoutAnimatedValue* value, Node* node, const std::string& name) {
    // Entries are found by a linear search and kept in the order of their first filing, which is
    // also the order in which runTimeline works through them.
    auto entry = std::find_if(m_baseValues.begin(), m_baseValues.end(),
                              [&](const NodeBaseValues& e) { return e.node == node; });
    if (entry == m_baseValues.end())
        entry = m_baseValues.insert(m_baseValues.end(), NodeBaseValues{node, {}});
    auto& values = entry->values;
    auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    // A replaced value moves to the end, as a dictionary's key does.
    if (found != values.end())
        values.erase(found);
    // The order matters when properties overlap: runTimeline applies base values front to back, so
    // a "rotation" filed after a "rotationX" overrides it.
    values.emplace_back(name, LayoutRef<LayoutAnimatedValue>(value));
}

LayoutAnimatedValue* LayoutTimelineManager::baseValue(Node* node, const std::string& name) const {
    // The result still belongs to the manager: it is valid only while the value stays filed. Null
    // means that the node has no such value, and callers then fall back to type 0 or to a factor
    // of 1.
    for (const NodeBaseValues& entry : m_baseValues)
        if (entry.node == node)
            for (const auto& [key, value] : entry.values)
                if (key == name)
                    return value.get();
    return nullptr;
}

void LayoutTimelineManager::addNodeTrack(Node* node, int32_t timelineId, LayoutPropertyTrack track) {
    auto entry = std::find_if(m_nodeTracks.begin(), m_nodeTracks.end(),
                              [&](const NodeTracks& e) { return e.node == node; });
    if (entry == m_nodeTracks.end())
        entry = m_nodeTracks.insert(m_nodeTracks.end(), NodeTracks{node, {}});
    auto timeline = std::find_if(entry->timelines.begin(), entry->timelines.end(),
                                 [&](const auto& t) { return t.first == timelineId; });
    if (timeline == entry->timelines.end())
        timeline = entry->timelines.insert(entry->timelines.end(), {timelineId, {}});
    auto& tracks = timeline->second;
    // A node has at most one track per property in a timeline. A second track of the same name
    // replaces the first in its place, so two actions never compete for one property.
    auto same =
        std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.name == track.name; });
    if (same != tracks.end())
        *same = std::move(track);
    else
        tracks.push_back(std::move(track));
}

void LayoutTimelineManager::moveNodeEntries(Node* from, Node* to) {
    // Only the node pointer changes; values and tracks stay where they are in the lists, so the
    // order in which they are applied is kept.
    for (NodeTracks& entry : m_nodeTracks)
        if (entry.node == from)
            entry.node = to;
    for (NodeBaseValues& entry : m_baseValues)
        if (entry.node == from)
            entry.node = to;
}

void LayoutTimelineManager::forgetNodeTree(Node* node) {
    if (!node)
        return;
    // The children go first, while the tree can still be walked. A child that is not a Node comes
    // through the cast as null and ends the recursion at once.
    if (Array* children = node->getChildren())
        for (Object* child : *children)
            forgetNodeTree(dynamic_cast<Node*>(child));
    // An entry left behind would have runTimeline call stopAllActions on a freed node.
    std::erase_if(m_nodeTracks, [node](const NodeTracks& entry) { return entry.node == node; });
    std::erase_if(m_baseValues, [node](const NodeBaseValues& entry) { return entry.node == node; });
}

// Running

void LayoutTimelineManager::runTimeline(int32_t id, float tween) {
    // The completion delay of the timeline before this one runs on the root, so stopping the
    // root's actions also keeps that timeline from completing.
    if (m_rootNode)
        m_rootNode->stopAllActions();
    // The walk covers nodes that have a track in any timeline, not just in this one, so a node
    // moved by the previous timeline is brought back to its base values. A node that has base
    // values but no tracks is left alone.
    for (NodeTracks& entry : m_nodeTracks) {
        Node* node = entry.node;
        node->stopAllActions();
        std::vector<std::string> animated;
        for (const auto& [timelineId, tracks] : entry.timelines) {
            if (timelineId != id)
                continue;
            for (const LayoutPropertyTrack& track : tracks) {
                animated.push_back(track.name);
                // The first frame comes before the track: with a tween it is an action of its own
                // that lasts as long as the tween, and the track waits it out.
                setFirstFrame(node, track, tween);
                runTrack(node, track, tween);
            }
        }
        for (const NodeBaseValues& base : m_baseValues) {
            if (base.node != node)
                continue;
            // A copy: setting a property never files base values, but keep the walk independent.
            const auto values = base.values;
            for (const auto& [name, value] : values)
                if (value && std::find(animated.begin(), animated.end(), name) == animated.end())
                    setAnimatedProperty(name, node, value.get(), tween);
        }
    }

    // Cleared before the lookup, so that an unknown id or a missing root leaves no timeline marked
    // as running.
    m_running = nullptr;
    auto timeline = std::find_if(m_timelines.begin(), m_timelines.end(),
                                 [&](const LayoutTimeline& t) { return t.id == id; });
    if (timeline == m_timelines.end() || !m_rootNode)
        return;
    // Started only after the walk above, because the root may have tracks of its own and its
    // stopAllActions would cancel the completion. A timeline of 2 seconds with a tween of 0.5
    // completes after 2.5 seconds.
    m_rootNode->runAction(Sequence::createWithTwoActions(
        DelayTime::create(timeline->duration + tween),
        CallFunc::create(this, static_cast<CallFuncSelector>(&LayoutTimelineManager::timelineCompleted))));
    if (TimedAction* callbacks = callbackTrackAction(*timeline))
        m_rootNode->runAction(callbacks);
    if (TimedAction* sounds = soundTrackAction(*timeline))
        m_rootNode->runAction(sounds);
    // This points into m_timelines, so the vector must not grow or shrink while a timeline runs;
    // timelineCompleted reads the name and the chained id through it.
    m_running = &*timeline;
}

void LayoutTimelineManager::setFirstFrame(Node* node, const LayoutPropertyTrack& track, float tween) {
    // A track without keyframes falls back to the node's base value. A first keyframe whose value
    // is missing changes nothing.
    LayoutAnimatedValue* value =
        track.keyframes.empty() ? baseValue(node, track.name) : track.keyframes.front().value.get();
    if (value)
        setAnimatedProperty(track.name, node, value, tween);
}

void LayoutTimelineManager::runTrack(Node* node, const LayoutPropertyTrack& track, float tween) {
    // A single keyframe needs no action, as setFirstFrame has already put the property there.
    if (track.keyframes.size() < 2)
        return;
    Array* steps = Array::create();
    // With a first keyframe at 0.2 and a tween of 0.5 the track waits 0.7 seconds: the tween, then
    // the time up to the keyframe.
    const float delay = track.keyframes.front().time + tween;
    if (delay > 0.0f)
        steps->addObject(DelayTime::create(delay));
    // Each pair of neighbours gives one step, so three keyframes make two steps. The easing comes
    // from the earlier keyframe of the pair.
    for (size_t i = 0; i + 1 < track.keyframes.size(); ++i) {
        const LayoutTrackKeyframe& k0 = track.keyframes[i];
        TimedAction* action = actionForKeyframes(&k0, track.keyframes[i + 1], track.name, node);
        if (!action)
            continue;
        // A Sequence here is a wait with a switch at its end, as for "visible" and "displayFrame".
        // Easing it would move the moment of the switch; a step easing would make it happen at
        // once.
        if (!dynamic_cast<Sequence*>(action))
            action = easedAction(static_cast<IntervalAction*>(action), k0.easing, k0.easingOption);
        steps->addObject(action);
    }
    if (steps->count() > 0)
        node->runAction(Sequence::createWithArray(steps));
}

TimedAction* LayoutTimelineManager::actionForKeyframes(const LayoutTrackKeyframe* k0,
                                                       const LayoutTrackKeyframe& k1, const std::string& name,
                                                       Node* node) {
    // Only the time of k0 is used, since the actions start from the node's present state.
    // Keyframes at 0.5 and 1.25 give 0.75 seconds; without k0 the time of k1 is the whole
    // duration, which is how setAnimatedProperty asks for a tween.
    const float duration = k1.time - (k0 ? k0->time : 0.0f);
    LayoutAnimatedValue* value = k1.value.get();
    auto failed = [&]() -> TimedAction* {
        engineLog("LayoutReader: Failed to create animation for property: %s", name.c_str());
        return nullptr;
    };
    if (name == "rotationX" || name == "rotationY" || name == "rotation") {
        if (!value)
            return nullptr;
        const int axis = name == "rotationX" ? 1 : name == "rotationY" ? 2 : 0;
        return LayoutTimelineRotateTo::create(duration, value->angle, axis);
    }
    if (name == "opacity") {
        // A node without the colour interface gets no action, and no log line either; the log is
        // kept for property names that are not known here.
        if (!value || !dynamic_cast<RGBAProtocol*>(node))
            return nullptr;
        return FadeTo::create(duration, value->byte);
    }
    if (name == "color") {
        if (!value || !dynamic_cast<RGBAProtocol*>(node))
            return nullptr;
        return TintTo::create(duration, value->color.r, value->color.g, value->color.b);
    }
    if (name == "visible") {
        if (!value)
            return nullptr;
        TimedAction* change = value->flag ? static_cast<TimedAction*>(Show::create()) : Hide::create();
        // Visibility has no values in between, so the node keeps its state for the whole duration
        // and switches at the end.
        return Sequence::createWithTwoActions(DelayTime::create(duration), change);
    }
    // A missing value still gives a sequence, unlike for the other properties: the wait keeps the
    // later steps on time, and the action without a frame changes nothing.
    if (name == "displayFrame")
        return Sequence::createWithTwoActions(DelayTime::create(duration),
                                              LayoutTimelineSetFrame::create(value ? value->frame : nullptr));
    if (name == "position") {
        if (!value)
            return nullptr;
        // The target point is worked out now, from the parent's present size; a later resize does
        // not change an action that has been built.
        return MoveTo::create(duration, absolutePosition(node, value->x, value->y));
    }
    if (name == "scale") {
        if (!value)
            return nullptr;
        LayoutAnimatedValue* base = baseValue(node, "scale");
        // The type filed with the base scale decides for all keyframes of the node. With type 1
        // and a resolution scale of 2, a keyframe of 1.5 scales to 3. setAnimatedProperty must use
        // the same factor, or the first frame would not match the track.
        const float factor = base && base->type == 1 ? LayoutReader::resolutionScale : 1.0f;
        return ScaleTo::createXY(duration, value->x * factor, value->y * factor);
    }
    if (name == "skew") {
        if (!value)
            return nullptr;
        return SkewTo::create(duration, value->x, value->y);
    }
    return failed();
}

Point LayoutTimelineManager::absolutePosition(Node* node, float x, float y) {
    LayoutAnimatedValue* base = baseValue(node, "position");
    // Keyframes follow the position type of the node's base value; their own type is not looked
    // at. Without a base value the point is taken as it stands.
    const int32_t type = base ? base->type : 0;
    if (type == 0)
        return Point(x, y);
    // A negative type becomes a large unsigned number and so ends in the default case, which gives
    // (0, 0).
    return layoutAbsolutePosition(Point(x, y), static_cast<uint32_t>(type), containerSize(node->getParent()));
}

IntervalAction* LayoutTimelineManager::easedAction(IntervalAction* action, uint32_t type, float option) {
    // Types 2 to 7 pass the option on to the easing, while step, bounce and back have no use for
    // it. An unknown type is logged and runs without easing, so the track keeps its length.
    switch (type) {
    case 0:
        return LayoutTimelineStepEase::create(action);
    case 1:
        return action;
    case 2:
        return EaseIn::create(action, option);
    case 3:
        return EaseOut::create(action, option);
    case 4:
        return EaseInOut::create(action, option);
    case 5:
        return EaseElasticIn::create(action, option);
    case 6:
        return EaseElasticOut::create(action, option);
    case 7:
        return EaseElasticInOut::create(action, option);
    case 8:
        return EaseBounceIn::create(action);
    case 9:
        return EaseBounceOut::create(action);
    case 10:
        return EaseBounceInOut::create(action);
    case 11:
        return EaseBackIn::create(action);
    case 12:
        return EaseBackOut::create(action);
    case 13:
        return EaseBackInOut::create(action);
    default:
        engineLog("LayoutReader: Unkown easing type %d", static_cast<int>(type));
        return action;
    }
}

void LayoutTimelineManager::setAnimatedProperty(const std::string& name, Node* node,
                                                LayoutAnimatedValue* value, float tween) {
    if (!value)
        return;
    // The tween goes through the same code as the tracks, with no earlier keyframe, so the action
    // lasts exactly the tween. "visible" and "displayFrame" therefore switch at its end and not at
    // once. The easing of 1 is only filled in for completeness, as no easing is applied on this
    // path.
    if (tween > 0.0f) {
        LayoutTrackKeyframe keyframe;
        keyframe.value = value;
        keyframe.time = tween;
        keyframe.easing = 1;
        if (TimedAction* action = actionForKeyframes(nullptr, keyframe, name, node))
            node->runAction(action);
        return;
    }
    if (name == "position") {
        node->setPosition(absolutePosition(node, value->x, value->y));
    } else if (name == "scale") {
        LayoutAnimatedValue* base = baseValue(node, "scale");
        const float factor = base && base->type == 1 ? LayoutReader::resolutionScale : 1.0f;
        node->setScaleX(value->x * factor);
        node->setScaleY(value->y * factor);
    } else if (name == "skew") {
        node->setSkewX(value->x);
        node->setSkewY(value->y);
    } else if (name == "rotation") {
        node->setRotation(value->angle);
    } else if (name == "rotationX") {
        node->setRotationX(value->angle);
    } else if (name == "rotationY") {
        node->setRotationY(value->angle);
    } else if (name == "opacity") {
        // A node that cannot take the property is passed over silently, just as the tweened path
        // gives no action for it.
        if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
            rgba->setOpacity(value->byte);
    } else if (name == "displayFrame") {
        if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && value->frame)
            sprite->setDisplayFrame(value->frame);
    } else if (name == "color") {
        if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
            rgba->setColor(value->color);
    } else if (name == "visible") {
        node->setVisible(value->flag);
    } else {
        engineLog("unsupported property name is %s", name.c_str());
    }
}

TimedAction* LayoutTimelineManager::callbackTrackAction(const LayoutTimeline& timeline) {
    Array* steps = Array::create();
    float last = 0.0f;
    // Keyframes must be in rising order of time, as each wait is the gap to the one before. Times
    // of 0.5, 0.5 and 2 give waits of 0.5, none and 1.5 seconds.
    for (const LayoutCallbackRecord& keyframe : timeline.callbacks) {
        const float gap = keyframe.time - last;
        // Moved on before any of the skips below, so a keyframe that calls nothing still adds its
        // wait and later callbacks stay on time.
        last = keyframe.time;
        if (gap > 0.0f)
            steps->addObject(DelayTime::create(gap));
        if (m_scriptControlled)
            continue; // nothing in this system fills the script-controlled call-funcs
        // Target 1 is the root node and 2 the owner; any other number calls nothing.
        Object* target = keyframe.target == 1   ? static_cast<Object*>(m_rootNode)
                         : keyframe.target == 2 ? m_owner
                                                : nullptr;
        if (!target || keyframe.handler.empty())
            continue;
        // The resolver is a separate base class that the target may mix in, so it takes a
        // dynamic_cast to reach it. A target without it, or a name it does not know, adds no call.
        if (auto* resolver = dynamic_cast<LayoutSelectorResolver*>(target))
            if (CallFuncNSelector handler = resolver->resolveCallFuncSelector(target, keyframe.handler))
                steps->addObject(CallFuncN::create(target, handler));
    }
    return steps->count() > 0 ? Sequence::createWithArray(steps) : nullptr;
}

TimedAction* LayoutTimelineManager::soundTrackAction(const LayoutTimeline& timeline) {
    Array* steps = Array::create();
    float last = 0.0f;
    for (const LayoutSoundRecord& keyframe : timeline.sounds) {
        // The same gaps as in callbackTrackAction, but each keyframe adds an action, so null is
        // returned only when the timeline has no sounds.
        const float gap = keyframe.time - last;
        last = keyframe.time;
        if (gap > 0.0f)
            steps->addObject(DelayTime::create(gap));
        steps->addObject(
            LayoutTimelineSound::create(keyframe.file, keyframe.pitch, keyframe.pan, keyframe.gain));
    }
    return steps->count() > 0 ? Sequence::createWithArray(steps) : nullptr;
}

void LayoutTimelineManager::timelineCompleted() {
    // Name and chained id are copied before anything is told, because a listener may call
    // runTimeline, which changes m_running. Without a running timeline the name is empty and
    // nothing is chained.
    const std::string name = m_running ? m_running->name : std::string();
    const int32_t chained = m_running ? m_running->chainedId : -1;
    // Cleared first, so that listeners asking for the running timeline find none, while the last
    // completed name is already up to date.
    m_running = nullptr;
    m_lastCompleted = name;
    if (m_delegate)
        m_delegate->timelineCompleted(name);
    if (m_completionTarget && m_completionCallback)
        (m_completionTarget->*m_completionCallback)();
    // This comes last, so a chained timeline replaces one that a listener has just started. The
    // tween of 0 sets its first keyframes at once.
    if (chained != -1)
        runTimeline(chained, 0.0f);
}

} // namespace engine::ui
