#include "engine/core/gl/ShaderCache.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderSources.h"

#include <initializer_list>

namespace engine {

namespace {

ShaderCache* g_shaderCache = nullptr;

struct Attribute {
    const char* name;
    uint32_t index;
};

constexpr Attribute position{AttributeNamePosition, VertexAttribPosition};
constexpr Attribute color{AttributeNameColor, VertexAttribColor};
constexpr Attribute texCoord{AttributeNameTexCoord, VertexAttribTexCoords};

struct BuiltinProgram {
    const char* name;
    const char* vertexSource;
    const char* fragmentSource;
    std::initializer_list<Attribute> attributes;
};

} // namespace

ShaderCache::ShaderCache() : m_programs(new Dictionary()) {}

ShaderCache::~ShaderCache() {
    m_programs->release();
}

ShaderCache* ShaderCache::instance() {
    if (!g_shaderCache) {
        g_shaderCache = new ShaderCache();
        g_shaderCache->loadDefaultShaders();
    }
    return g_shaderCache;
}

void ShaderCache::purge() {
    if (g_shaderCache) {
        ShaderCache* instance = g_shaderCache;
        g_shaderCache = nullptr;
        instance->release();
    }
}

bool ShaderCache::loadDefaultShaders() {
    const BuiltinProgram builtins[] = {
        {ShaderPositionTextureColor,
         PositionTextureColorVert,
         PositionTextureColorFrag,
         {position, color, texCoord}},
        {ShaderPositionTextureColorAlphaTest,
         PositionTextureColorVert,
         PositionTextureColorAlphaTestFrag,
         {position, color, texCoord}},
        {ShaderPositionColor, PositionColorVert, PositionColorFrag, {position, color}},
        {ShaderPositionTexture, PositionTextureVert, PositionTextureFrag, {position, texCoord}},
        {ShaderPositionTextureUColor, PositionTextureVert, PositionTextureUColorFrag, {position, texCoord}},
        {ShaderPositionTextureA8Color,
         PositionTextureColorVert,
         PositionTextureA8ColorFrag,
         {position, color, texCoord}},
        {ShaderPositionUColor, PositionUColorVert, PositionUColorFrag, {position}},
        {ShaderPositionLengthTextureColor,
         PositionLengthTextureColorVert,
         PositionLengthTextureColorFrag,
         {position, texCoord, color}},
        {ShaderControlSwitch, PositionTextureColorVert, ControlSwitchFrag, {position, color, texCoord}},
    };
    for (const BuiltinProgram& builtin : builtins) {
        auto* program = new GLProgram();
        bool built = program->initWithSources(builtin.vertexSource, builtin.fragmentSource);
        if (built) {
            for (const Attribute& attribute : builtin.attributes)
                program->bindAttribute(attribute.name, attribute.index);
            built = program->link();
        }
        if (!built) {
            program->release();
            return false;
        }
        program->updateUniforms();
        addProgram(program, builtin.name);
        program->release();
    }
    return true;
}

GLProgram* ShaderCache::findProgram(const std::string& name) const {
    return dynamic_cast<GLProgram*>(m_programs->objectForKey(name));
}

void ShaderCache::addProgram(GLProgram* program, const std::string& name) {
    m_programs->setObject(program, name);
}

} // namespace engine
