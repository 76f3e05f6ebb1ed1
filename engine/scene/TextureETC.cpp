/*
 * Reports failure for every file name without looking at it.
 */
#include "engine/scene/TextureETC.h"

namespace engine {

bool TextureETC::initWithFile(const std::string&) {
    return false;
}

} // namespace engine
