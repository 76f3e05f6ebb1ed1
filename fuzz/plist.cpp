// The property-list reader on arbitrary bytes from memory: the XML parser's events into the maker of
// dictionaries and arrays, asked once for a dictionary and once for an array, as the file utilities do.
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/files/DictMaker.h"
#include "engine/core/files/SAXParser.h"

#include <cstddef>
#include <cstdint>

namespace {

engine::Object* read(const uint8_t* data, size_t size, engine::SAXResult kind) {
    engine::DictMaker maker(kind);
    engine::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&maker);
    parser.parseData(reinterpret_cast<const char*>(data), size);
    if (kind == engine::SAXResult::Dictionary)
        return maker.takeRootDictionary();
    return maker.takeRootArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (engine::SAXResult kind : {engine::SAXResult::Dictionary, engine::SAXResult::Array})
        if (engine::Object* result = read(data, size, kind))
            result->release();
    engine::PoolManager::instance()->pop();
    return 0;
}
