/*
 * Keeps shader programs by name in a Dictionary and builds the built-in ones from the kBuiltins
 * table on demand. A lookup goes first to the stored programs, then to the table, and a successful
 * build is stored before it is returned. Building needs a current GL context, because it compiles
 * and links at once. The single instance lives from the first call of instance until purge.
 */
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

} // namespace

struct ShaderCache::BuiltinProgram {
    const char* name;
    const char* vertexSource;
    const char* fragmentSource;
    // An initializer_list only refers to its elements. The arrays behind the lists in kBuiltins
    // last as long as that static table, so an entry built elsewhere must not outlive its list.
    std::initializer_list<Attribute> attributes;
};

namespace {
using BuiltinProgram = ShaderCache::BuiltinProgram;
} // namespace

ShaderCache::ShaderCache() : m_programs(new Dictionary()) {}

ShaderCache::~ShaderCache() {
    m_programs->release();
}

ShaderCache* ShaderCache::instance() {
    if (!g_shaderCache)
        g_shaderCache = new ShaderCache();
    return g_shaderCache;
}

void ShaderCache::purge() {
    if (g_shaderCache) {
        ShaderCache* instance = g_shaderCache;
        // The global is cleared before the release, so a call to instance during destruction
        // cannot return the object being destroyed.
        g_shaderCache = nullptr;
        instance->release();
    }
}

namespace {

// The built-in programs in their order of building.
const BuiltinProgram kBuiltins[] = {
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

const BuiltinProgram* findBuiltin(const std::string& name) {
    for (const BuiltinProgram& builtin : kBuiltins)
        if (name == builtin.name)
            return &builtin;
    return nullptr;
}

} // namespace

bool ShaderCache::buildBuiltin(const BuiltinProgram& builtin) const {
    auto* program = new GLProgram();
    bool built = program->initWithSources(builtin.vertexSource, builtin.fragmentSource);
    if (built) {
        // Attribute bindings count only from the next link, so they all have to be made before it.
        for (const Attribute& attribute : builtin.attributes)
            program->bindAttribute(attribute.name, attribute.index);
        built = program->link();
    }
    if (!built) {
        program->release();
        // Remembered so that findProgram does not compile and report the same failure at each
        // lookup.
        m_failedBuiltins.insert(builtin.name);
        return false;
    }
    program->updateUniforms();
    m_programs->setObject(program, builtin.name);
    // The Dictionary holds its own reference, so giving up the one from new leaves it as the
    // owner.
    program->release();
    return true;
}

bool ShaderCache::loadDefaultShaders() {
    for (const BuiltinProgram& builtin : kBuiltins) {
        // A program the game stored under a built-in name also counts as present and is kept. The
        // failure list is not consulted, so a program that failed in findProgram is tried again
        // here.
        if (m_programs->objectForKey(builtin.name))
            continue;
        if (!buildBuiltin(builtin))
            return false;
    }
    return true;
}

GLProgram* ShaderCache::findProgram(const std::string& name) const {
    // The stored program comes first, so one set through addProgram takes the place of a built-in
    // of that name, even one that failed to build. The caller gets a pointer without a reference
    // of its own.
    if (auto* program = dynamic_cast<GLProgram*>(m_programs->objectForKey(name)))
        return program;
    // A built-in program is built at its first use, once: one that failed (already reported) stays
    // missing.
    const BuiltinProgram* builtin = findBuiltin(name);
    if (!builtin || m_failedBuiltins.count(name) || !buildBuiltin(*builtin))
        return nullptr;
    return dynamic_cast<GLProgram*>(m_programs->objectForKey(name));
}

void ShaderCache::addProgram(GLProgram* program, const std::string& name) {
    m_programs->setObject(program, name);
}

} // namespace engine
