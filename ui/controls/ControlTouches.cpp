/*
 * Makes a control let touches through by registering it again, with the flag cleared before touch
 * handling is restarted.
 */
#include "ui/controls/ControlTouches.h"

#include "ui/controls/Control.h"

namespace engine::ui {

void stopSwallowingTouches(Control* control) {
    if (!control || !control->controlSwallowsTouches) {
        return;
    }
    control->controlSwallowsTouches = false;
    control->setTouchEnabled(false);
    control->setTouchEnabled(true);
}

} // namespace engine::ui
