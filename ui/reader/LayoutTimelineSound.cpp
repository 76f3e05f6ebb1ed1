/*
 * Builds and copies an action that is pure data: what create stores is what the getters hand back.
 */
#include "ui/reader/LayoutTimelineSound.h"

#include "engine/core/base/Create.h"
#include "engine/scene/actions/ActionCopy.h"

namespace engine::ui {

LayoutTimelineSound* LayoutTimelineSound::create(const std::string& file, float pitch, float pan,
                                                 float gain) {
    return initAndAutorelease(new LayoutTimelineSound(), [&](LayoutTimelineSound* action) {
        action->m_file = file;
        action->m_pitch = pitch;
        action->m_pan = pan;
        action->m_gain = gain;
        return true;
    });
}

Object* LayoutTimelineSound::makeCopy(CopyTarget* target) {
    CopyTarget own;
    auto* copy = copyObject<LayoutTimelineSound>(target, own);
    InstantAction::makeCopy(target);
    // A field added to the class has to be copied here too, or the copy keeps that field's
    // default.
    copy->m_file = m_file;
    copy->m_pitch = m_pitch;
    copy->m_pan = m_pan;
    copy->m_gain = m_gain;
    return copy;
}

} // namespace engine::ui
