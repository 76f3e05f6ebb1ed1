// The game's XML definition files on arbitrary bytes. First the reader alone: the text is refused
// (too deep or not well-formed, the document left empty) or parsed, and every element of the document
// can then be walked and its attributes read.
//
// Then as the program meets the file: in a copy of the sample data, the bytes replace the definition
// file whose root element they open with (any one of them when they open with none), and the game
// data loads as at launch. When it loads, the program's next steps follow: the edge check, the
// obstacles' definitions and anchors, and the first sample level built from those definitions and
// played for a second of input drawn from the bytes. The replaced file is put back afterwards.
#include "FuzzGameData.h"
#include "FuzzTempFolder.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/XmlElements.h"
#include "services/util/XmlText.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

size_t walk(const XmlNode* root) {
    // Depth first without recursion, as deep as the reader allowed.
    size_t elements = 0;
    std::vector<const XmlNode*> pending{root};
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        ++elements;
        xmlIntAttribute(node, "id", -1);
        xmlColorAttributes(node);
        for (const XmlNode* child = firstChildElement(node); child; child = nextSiblingElement(child))
            pending.push_back(child);
    }
    return elements;
}

// The name of the first element a text opens, or empty.
std::string firstElementName(const std::string& text) {
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        if (end > at + 1 && std::isalpha(static_cast<unsigned char>(text[at + 1])))
            return text.substr(at + 1, end - at - 1);
    }
    return {};
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

// A definition file of the copy: its name, its sample text and the root element it opens with.
struct Definition {
    std::filesystem::path path;
    std::string text;
    std::string root;
};

std::vector<Definition> g_definitions;
std::vector<uint8_t> g_firstLevel;

void readLevelAndPlay(const uint8_t* data, size_t size) {
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, nullptr);
    world.setStepClock(&clock);
    ByteBuffer bytes(g_firstLevel.data(), g_firstLevel.size());
    if (world.m_level->load(bytes, false) == 0 && world.m_physicsWorld)
        playSeededTicks(world, data, size, 60);
    world.clearObjects(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The sample's definitions, shape lists and classes as the launch loads them; then the search
    // path moves to a copy of the data folder's files, where the definitions are replaced.
    loadSampleDefinitions();
    const std::filesystem::path copy = FuzzTempFolder::path() / "Resources";
    std::error_code ignored;
    std::filesystem::create_directories(copy, ignored);
#ifdef QUILLOW_SAMPLE_DATA
    for (const auto& entry : std::filesystem::directory_iterator(QUILLOW_SAMPLE_DATA, ignored)) {
        if (!entry.is_regular_file())
            continue;
        std::filesystem::copy_file(entry.path(), copy / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        if (entry.path().extension() == ".xml") {
            Definition definition{copy / entry.path().filename(), readFile(entry.path()), {}};
            definition.root = firstElementName(definition.text);
            g_definitions.push_back(std::move(definition));
        }
    }
    std::ifstream level(std::string(QUILLOW_SAMPLE_DATA) + "/levels/level1.dat", std::ios::binary);
    g_firstLevel.assign(std::istreambuf_iterator<char>(level), {});
#endif
    engine::FileUtils::instance()->setSearchPaths({copy.string() + "/"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the text and its end mark, so that AddressSanitizer sees a read past it.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::copy(data, data + size, text.get());
    text[size] = '\0';
    {
        rapidxml::xml_document<char> document;
        if (!parseXmlText(document, text.get())) {
            if (document.first_node())
                __builtin_trap();
        } else if (const XmlNode* root = rootElement(&document)) {
            walk(root);
        }
    }
    if (g_definitions.empty())
        return 0;

    const std::string opening = firstElementName(std::string(reinterpret_cast<const char*>(data), size));
    const Definition* replaced = &g_definitions[seedOf(data, size) % g_definitions.size()];
    for (const Definition& definition : g_definitions)
        if (!opening.empty() && definition.root == opening)
            replaced = &definition;
    writeFile(replaced->path, reinterpret_cast<const char*>(data), size);
    if (GameData::instance()->load()) {
        checkEdgeIds();
        q::storeObstacleDefinitionsRoot();
        if (!g_firstLevel.empty())
            readLevelAndPlay(data, size);
    }
    writeFile(replaced->path, replaced->text.data(), replaced->text.size());
    return 0;
}
