#pragma once

namespace engine::ui {

class LayoutLoaderRegistry;

// Registers the loader of the value slider for layout documents, under the class name
// "ControlValueSlider". Its records: size "contentSize"; float "value", "minimum", "maximum",
// "step"; sprite frames "increaseIcon", "decreaseIcon", "handle" (sprites) and "buttonFrame",
// "centreFrame", "trackFrame" (nine-slice panels; the button frame serves both buttons); check
// "enabled"; block-control "ccControl". A frame that is missing leaves its part empty. A name the
// registry already has keeps its loader.
void registerFieldLoaders(LayoutLoaderRegistry* registry);

} // namespace engine::ui
