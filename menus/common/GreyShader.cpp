/*
 * Switches a sprite to the grey program and dims it; uniforms belong to the program, so the values
 * set here hold for whatever else draws with it.
 */
#include "menus/common/GreyShader.h"

#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/Sprite.h"

void applyGreyShader(engine::Sprite* sprite) {
    if (!sprite)
        return;
    if (engine::GLProgram* grey = engine::ShaderCache::instance()->findProgram("ShaderDeath")) {
        sprite->setShaderProgram(grey);
        grey->use();
        grey->setUniformVec4(grey->getUniformLocation("u_colorMult"), 0.299f, 0.587f, 0.114f, 1.0f);
        grey->setUniformFloat(grey->getUniformLocation("u_interpolation"), 1.0f);
    }
    sprite->setOpacity(127);
}
