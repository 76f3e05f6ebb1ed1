// The containers' factories that read a file. They are declared with their containers but built
// here, with the file layer they read through, so that the containers stay below the files.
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
    Dictionary* dictionary = createWithContentsOfFileNoAutorelease(filename);
    if (dictionary)
        dictionary->autorelease();
    return dictionary;
}

Dictionary* Dictionary::createWithContentsOfFileNoAutorelease(const std::string& filename) {
    return FileUtils::instance()->createDictionaryWithContentsOfFile(filename);
}

} // namespace engine
