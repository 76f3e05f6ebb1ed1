/*
 * Redirects rendering into a texture through a framebuffer object. grab attaches the texture,
 * beforeRender binds and clears the framebuffer, and afterRender puts the earlier binding and
 * clear colour back. Those are kept in members, so the two render calls must come in pairs and not
 * nest on one object.
 */
#include "engine/scene/rendertexture/Grabber.h"

#include "engine/core/gl/GL.h"
#include "engine/scene/textures/Texture2D.h"

namespace engine {

Grabber::Grabber() {
    GLuint framebuffer = 0;
    gl.genFramebuffers(1, &framebuffer);
    m_framebuffer = framebuffer;
}

Grabber::~Grabber() {
    if (m_framebuffer) {
        GLuint framebuffer = m_framebuffer;
        gl.deleteFramebuffers(1, &framebuffer);
    }
}

void Grabber::grab(Texture2D* texture) {
    GLint previous = 0;
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Name 0 detaches the current colour texture, which is what a null texture does here.
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            texture ? texture->getName() : 0, 0);
    gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void Grabber::beforeRender(Texture2D*) {
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, m_previousClearColor);
    // Transparent black leaves the parts the node does not cover empty in the texture.
    gl.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::afterRender(Texture2D*) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
    gl.clearColor(m_previousClearColor[0], m_previousClearColor[1], m_previousClearColor[2],
                  m_previousClearColor[3]);
}

} // namespace engine
