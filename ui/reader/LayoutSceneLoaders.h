#pragma once

namespace engine::ui {

class LayoutLoaderRegistry;

// Registers the loaders of the scene-graph classes, in this order: "CCNode", "CCLayer",
// "CCLayerColor", "CCLayerGradient", "CCSprite", "CCLabelBMFont", "CCLabelTTF", "CCBFile", "CCMenu",
// "CCMenuItemImage", "CCParticleSystemQuad".
void registerSceneGraphLoaders(LayoutLoaderRegistry* registry);

} // namespace engine::ui
