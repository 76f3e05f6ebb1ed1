/*
 * Refuses ETC files without opening them, so the texture name stays 0.
 */
#include "engine/scene/textures/TextureETC.h"

namespace engine {

bool TextureETC::initWithFile(const std::string&) {
    return false;
}

} // namespace engine
