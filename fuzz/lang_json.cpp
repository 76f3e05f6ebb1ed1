// The localisation table's reader on arbitrary bytes: it either refuses the text or fills the
// table, and every lookup afterwards answers with a text.
#include "services/localisation/Localisation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<char[]> text(new char[size]);
    std::copy(data, data + size, text.get());
    resetLocalizations();
    bool loaded = loadLocalizations(text.get(), size);
    if (!loaded && !localizedTexts.empty())
        __builtin_trap(); // a refused text stores nothing
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        currentLanguage = language;
        for (const auto& entry : localizedTexts)
            if (entry.second[language].find('\r') != std::string::npos)
                __builtin_trap(); // carriage returns never reach the table
        localizedText("_quillow_locales");
        localizedText("MISSING_KEY");
        localizedFontFile();
    }
    resetLocalizations();
    return 0;
}
