#pragma once

namespace q {

// Installs the scenery classes in the object factory (scenery graphics, black fillers, eyes, labels
// and toners), the scenery graphic as the level container's maker of theme scenery, and the toner
// as the time stop's tint; the label's text handlers for the editor's property panel.
void registerSceneryClasses();

} // namespace q
