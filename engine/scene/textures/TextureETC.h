#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>
#include <string>

namespace engine {

// Loader of ETC containers (".pkm"). This platform has no ETC support, so every load fails.
class TextureETC : public Object {
public:
    TextureETC() = default;
    ~TextureETC() override = default;

    // Always false.
    bool initWithFile(const std::string& fullPath);

    uint32_t getName() const { return m_name; }
    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }

private:
    uint32_t m_name = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

} // namespace engine
