#pragma once

namespace engine {
class Sprite;
}

// The grey, half-transparent look of a locked item (level cards, time-of-day thumbnails, multiplayer
// level cards): the sprite draws with the world's "ShaderDeath" program, made current with
// "u_colorMult" (0.299, 0.587, 0.114, 1) and "u_interpolation" 1, and its opacity becomes 127.
// Without that program (no world's shaders loaded yet) only the opacity changes. Null does nothing.
void applyGreyShader(engine::Sprite* sprite);
