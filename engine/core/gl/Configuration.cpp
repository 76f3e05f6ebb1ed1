/*
 * Keeps one shared object that holds the engine's settings and the GL driver's answers under
 * string keys. instance() creates it and init() stores the engine's own entries; gatherGPUInfo()
 * adds the driver's answers through the gl table and needs the dictionary that init() made. Some
 * answers are also kept in plain members. The getters convert according to the type of the stored
 * object, while setValue() changes the dictionary alone, so the plain members keep what the driver
 * reported.
 */
#include "engine/core/gl/Configuration.h"

#include "engine/core/containers/Bool.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/Double.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/String.h"
#include "engine/core/gl/GL.h"

namespace engine {

namespace {

// Null before the first use and again after purge(); an object built after a purge lacks the
// driver's entries until gatherGPUInfo() runs on it.
Configuration* g_instance = nullptr;

// Stores a new object under key, handing over the creation reference.
void put(Dictionary* values, const char* key, Object* value) {
    // The dictionary must retain the value before the creation reference is dropped, or the object
    // would die here.
    values->setObject(value, key);
    value->release();
}

std::string driverString(GLenum name) {
    // getString answers null without a context, as the no-op table does, and a std::string must
    // not be built from null.
    const GLubyte* text = gl.getString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

Configuration::~Configuration() {
    if (m_values)
        m_values->release();
}

Configuration* Configuration::instance() {
    if (!g_instance) {
        g_instance = new Configuration();
        g_instance->init();
    }
    return g_instance;
}

void Configuration::purge() {
    if (g_instance) {
        Configuration* instance = g_instance;
        // Cleared before the release, so nothing running during destruction can reach the dying
        // object through it.
        g_instance = nullptr;
        instance->release();
    }
}

bool Configuration::init() {
    m_values = new Dictionary();
    put(m_values, "engine.version", new String("engine 2.2.5"));
    put(m_values, "engine.compiled_with_profiler", new Bool(false));
    put(m_values, "engine.compiled_with_gl_state_cache", new Bool(true));
    return true;
}

bool Configuration::storeExtensionFlag(const char* key, const char* extension) {
    bool present = checkForGLExtension(extension);
    put(m_values, key, new Bool(present));
    return present;
}

void Configuration::gatherGPUInfo() {
    put(m_values, "gl.vendor", new String(driverString(GL_VENDOR)));
    put(m_values, "gl.renderer", new String(driverString(GL_RENDERER)));
    put(m_values, "gl.version", new String(driverString(GL_VERSION)));

    // Must come before the extension flags below, which search this copy. When the driver gives no
    // string, each of those flags becomes false.
    const GLubyte* extensions = gl.getString(GL_EXTENSIONS);
    m_hasExtensions = extensions != nullptr;
    m_extensions = extensions ? reinterpret_cast<const char*>(extensions) : "";

    GLint value = 0;
    gl.getIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_maxTextureSize = value;
    put(m_values, "gl.max_texture_size", new Integer(value));
    // GL leaves the variable untouched when a query fails; without the reset, a texture size such
    // as 16384 would be stored as the unit count.
    value = 0;
    gl.getIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    m_maxTextureUnits = value;
    put(m_values, "gl.max_texture_units", new Integer(value));

    m_supportsPVRTC = storeExtensionFlag("gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc");
    m_supportsATC = storeExtensionFlag("gl.supports_ATC", "GL_AMD_compressed_ATC_texture");
    m_supportsDXT = storeExtensionFlag("gl.supports_DXT", "GL_EXT_texture_compression_s3tc");
    m_supportsNPOT = true; // always on desktop GL
    put(m_values, "gl.supports_NPOT", new Bool(true));
    m_supportsBGRA8888 = storeExtensionFlag("gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA888");
    m_supportsDiscardFramebuffer =
        storeExtensionFlag("gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer");
    m_supportsVertexArrayObjects =
        storeExtensionFlag("gl.supports_vertex_array_object", "vertex_array_object");
}

bool Configuration::checkForGLExtension(const std::string& name) const {
    // A substring search: "vertex_array_object" matches both GL_ARB_vertex_array_object and
    // GL_OES_vertex_array_object.
    return m_hasExtensions && m_extensions.find(name) != std::string::npos;
}

bool Configuration::getBool(const std::string& key, bool defaultValue) const {
    Object* value = m_values->objectForKey(key);
    // A cast of null yields null, so a null lookup falls through to the default, as does a number.
    if (auto* boxed = dynamic_cast<Bool*>(value))
        return boxed->value;
    if (auto* text = dynamic_cast<String*>(value))
        return text->toBool();
    return defaultValue;
}

const char* Configuration::getCString(const std::string& key, const char* defaultValue) const {
    if (auto* text = dynamic_cast<String*>(m_values->objectForKey(key)))
        return text->text();
    return defaultValue;
}

double Configuration::getNumber(const std::string& key, double defaultValue) const {
    Object* value = m_values->objectForKey(key);
    if (auto* boxed = dynamic_cast<Double*>(value))
        return boxed->value;
    if (auto* boxed = dynamic_cast<Integer*>(value))
        return boxed->value;
    if (auto* text = dynamic_cast<String*>(value))
        return text->toDouble();
    return defaultValue;
}

void Configuration::setValue(const std::string& key, Object* value) {
    if (value)
        m_values->setObject(value, key);
    else
        m_values->removeObjectForKey(key);
}

// Subtracting one first keeps exact powers unchanged. The shifts then copy the highest set bit
// into all lower ones: 5 becomes 4 (100), then 7 (111), and the result is 8. Inputs above 2^31
// wrap to 0.
uint32_t nextPowerOfTwo(uint32_t x) {
    x = x - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

} // namespace engine
