#pragma once

// GLSL sources of the built-in programs (GLSL 1.10, desktop GL: no precision qualifiers). The
// uniform header of GLProgram.h is placed before each of them.

namespace engine {

// position × MVP; colour and texture coordinates passed on (v_fragmentColor, v_texCoord)
extern const char* const PositionTextureColorVert;
// vertex colour × texel of CC_Texture0
extern const char* const PositionTextureColorFrag;
// texel × vertex colour; texels with alpha at most CC_alpha_value are discarded
extern const char* const PositionTextureColorAlphaTestFrag;
// position × MVP; colour passed on
extern const char* const PositionColorVert;
extern const char* const PositionColorFrag;
// position × MVP; texture coordinates passed on (v_texCoord)
extern const char* const PositionTextureVert;
extern const char* const PositionTextureFrag;
// texel × u_color
extern const char* const PositionTextureUColorFrag;
// colour = (vertex rgb, vertex alpha × texel alpha)
extern const char* const PositionTextureA8ColorFrag;
// position × MVP, point size u_pointSize, colour u_color
extern const char* const PositionUColorVert;
extern const char* const PositionUColorFrag;
// premultiplied colour, drawn inside the unit circle of the texture coordinates only
extern const char* const PositionLengthTextureColorVert;
extern const char* const PositionLengthTextureColorFrag;
// vertex colour × texel of u_texture, its alpha multiplied by the alpha of u_mask
extern const char* const ControlSwitchFrag;

} // namespace engine
