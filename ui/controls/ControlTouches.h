#pragma once

namespace engine::ui {

class Control;

// Lets touches pass on to the handlers below the control: when the control swallows its touches,
// the flag is cleared and its touch handling switched off and on so that the dispatcher registers it
// anew. A control that lets touches pass already is left as it is.
void stopSwallowingTouches(Control* control);

} // namespace engine::ui
