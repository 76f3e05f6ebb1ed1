// The containers' factories that read a file. They are declared with their containers but built
// here, with the file layer they read through, so that the containers stay below the files.
#include "engine/core/base/Create.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"

namespace engine {

String* String::createWithContentsOfFile(const std::string& filename) {
    unsigned long size = 0;
    unsigned char* data = FileUtils::instance()->getFileData(filename, "rb", &size);
    String* value = createWithData(data, size);
    delete[] data;
    return value;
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
