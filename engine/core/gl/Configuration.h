#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>
#include <string>

namespace engine {

class Dictionary;

// The GL driver's strings, limits and extension support, and the engine's own settings, as a
// key-value dictionary ("engine.*", "gl.*"). It reads no file.
class Configuration : public Object {
public:
    ~Configuration() override;

    // Created and initialised on first use.
    static Configuration* instance();
    static void purge();

    bool init();
    // Reads the driver's strings, limits and extensions; needs a current GL context.
    void gatherGPUInfo();

    // True when the extension string is known and contains name.
    bool checkForGLExtension(const std::string& name) const;

    bool getBool(const std::string& key, bool defaultValue = false) const;
    const char* getCString(const std::string& key, const char* defaultValue = nullptr) const;
    double getNumber(const std::string& key, double defaultValue = 0.0) const;
    // Stores a value under the key (retained), replacing the driver's answer: tests stand in for
    // another driver with it.
    void setValue(const std::string& key, Object* value);

    int getMaxTextureSize() const { return m_maxTextureSize; }
    bool supportsPVRTC() const { return m_supportsPVRTC; }
    bool supportsATC() const { return m_supportsATC; }
    bool supportsDXT() const { return m_supportsDXT; }
    bool supportsBGRA8888() const { return m_supportsBGRA8888; }

private:
    Configuration() = default;
    bool storeExtensionFlag(const char* key, const char* extension);

    int m_maxTextureSize = 0;
    bool m_supportsPVRTC = false;
    bool m_supportsATC = false;
    bool m_supportsDXT = false;
    bool m_supportsNPOT = false;
    bool m_supportsBGRA8888 = false;
    bool m_supportsDiscardFramebuffer = false;
    bool m_supportsVertexArrayObjects = false;
    int m_maxTextureUnits = 0;
    // A copy: the driver's string lives only as long as its context.
    std::string m_extensions;
    bool m_hasExtensions = false;
    Dictionary* m_values = nullptr;
};

// The smallest power of two not below x; 0 gives 0.
uint32_t nextPowerOfTwo(uint32_t x);

} // namespace engine
