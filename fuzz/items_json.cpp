// The reader of "Items.json" on arbitrary bytes: it refuses the text or loads it, and every
// definition stays whole and can be evaluated afterwards.
#include "game/objects/items/ItemDefinitions.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    std::copy(data, data + size, text.get());
    q::createItemDefinitions();
    q::loadItemDefinitions(text.get(), size);
    for (const auto& definition : q::g_itemDefinitions) {
        if (!definition) {
            __builtin_trap();
        }
    }
    const auto& heavy = q::itemDefinition<q::ItemDefs::Heavy>(0);
    q::evaluateItemCurve(3, heavy.scale);
    return 0;
}
