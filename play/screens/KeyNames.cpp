#include "play/screens/KeyNames.h"

#include "services/config/DesktopConfig.h"
#include "services/localisation/Localisation.h"

std::string shownKeyName(int32_t action) {
    const DesktopConfig* config = DesktopConfig::instance();
    return config ? localizedText(config->keyNameForAction(action)) : std::string();
}

bool isOneCharacterName(const std::string& name) {
    // UTF-8: the continuation bytes of a character are 10xxxxxx.
    size_t characters = 0;
    for (const char c : name) {
        characters += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return characters == 1;
}
