/*
 * Takes the first locale variable that is not empty; one set to "" is passed over.
 */
#include "platform/UserLocale.h"

#include <cstdlib>

namespace platform {

std::string userLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

} // namespace platform
