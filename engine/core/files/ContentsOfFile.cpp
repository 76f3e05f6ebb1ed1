// The containers' factories that read a file. They are declared with their containers but built
// here, with the file layer they read through, so that the containers stay below the files.
#include "engine/core/base/Create.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"

namespace engine {

String* String::createWithContentsOfFile(const std::string& filename) {
    const std::optional<Data> data = FileUtils::instance()->getFileData(filename, "rb");
    if (!data)
        return nullptr;
    // An empty file is an empty string; createWithData takes null for "no data".
    static const unsigned char nothing = 0;
    return createWithData(data->empty() ? &nothing : data->data(), data->size());
}

Dictionary* Dictionary::createWithContentsOfFile(const std::string& filename) {
    // A file that cannot be read gives no dictionary, so there is nothing to delete.
    return initAndAutorelease(createWithContentsOfFileNoAutorelease(filename),
                              [](Dictionary* dictionary) { return dictionary != nullptr; });
}

Dictionary* Dictionary::createWithContentsOfFileNoAutorelease(const std::string& filename) {
    return FileUtils::instance()->createDictionaryWithContentsOfFile(filename);
}

} // namespace engine
