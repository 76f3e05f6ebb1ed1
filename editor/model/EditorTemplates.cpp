// Background and foreground templates: prepared level files whose scenery or playing objects
// replace those of the edited level.
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorStorage.h"
#include "engine/core/files/FileUtils.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "online/content/LevelBytesCheck.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/util/XmlAttributes.h"

#include <cstring>
#include <optional>

namespace {

// The list element of the templates file: a child of the root (or the root itself).
XmlNode* templateList(const char* name) {
    XmlNode* root = editorTemplatesDocument.first_node();
    if (!root) {
        return nullptr;
    }
    if (std::strcmp(root->name(), name) == 0) {
        return root;
    }
    return root->first_node(name);
}

// A name that stays inside the templates folder: no separator, no parent step.
bool plainFileName(const char* name) {
    if (!name || !*name) {
        return false;
    }
    const std::string text(name);
    return text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
           text.find("..") == std::string::npos;
}

// The template's bytes when its file is named plainly, can be read, is not empty and reads whole
// as a level.
std::optional<ByteBuffer> readTemplate(const XmlNode* entry) {
    const char* file = entry ? xmlTextAttribute(entry, "file") : nullptr;
    if (!plainFileName(file)) {
        return std::nullopt;
    }
    std::optional<engine::Data> data =
        engine::FileUtils::instance()->getFileData(std::string("editor/templates/") + file, "rb");
    if (!data || data->empty() || data->size() > UINT32_MAX || !levelReadsWhole(data->data(), data->size())) {
        return std::nullopt;
    }
    return ByteBuffer(data->data(), data->size());
}

} // namespace

XmlNode* EditorController::findTemplate(bool background, TimeOfDay timeOfDay, int32_t number) {
    XmlNode* list = templateList(background ? "backgrounds" : "foregrounds");
    if (!list || number < 1) {
        return nullptr;
    }
    int32_t place = 0;
    for (XmlNode* entry = list->first_node(); entry; entry = entry->next_sibling()) {
        if (entry->type() != rapidxml::node_element) {
            continue;
        }
        if (background && timeOfDayFrom(xmlIntAttribute(entry, "timeofday", 0)) != timeOfDay) {
            continue;
        }
        if (++place == number) {
            return entry;
        }
    }
    return nullptr;
}

void EditorController::applyBackgroundTemplate(int32_t number) {
    const TimeOfDay timeOfDay = m_world->levelInfo() ? m_world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    std::optional<ByteBuffer> bytes = readTemplate(findTemplate(true, timeOfDay, number));
    if (!bytes) {
        return;
    }
    m_world->clearBackgroundLayers();
    resetWorld(kResetRebuild);
    bool merged = false;
    if (LevelFile::isLevelData(*bytes)) {
        if (m_level) {
            m_level->loadingTemplate = true;
        }
        merged = LevelFile::loadBackgroundTemplate(*m_world, *bytes) == 0;
        if (m_level) {
            m_level->loadingTemplate = false;
        }
    }
    if (!merged) {
        m_world->clearBackgroundLayers();
    }
    resetWorld(kResetRebuild);
}

void EditorController::applyForegroundTemplate(int32_t number) {
    std::optional<ByteBuffer> bytes = readTemplate(findTemplate(false, TimeOfDay::Dawn, number));
    if (!bytes) {
        return;
    }
    m_world->clearGameplayLayer();
    const bool merged =
        LevelFile::isLevelData(*bytes) && m_level && m_level->loadTemplateKeepingScenery(*bytes) == 0;
    // A template that failed has taken out all it made: the playing layer is made as without one.
    if (!merged) {
        m_world->rebuildLayers();
        if (m_level) {
            m_level->generateEdges();
        }
        m_world->addMissingMarkers();
    }
    resetWorld(kResetRebuild);
}

void EditorController::showTimeOfDayChanger(TimeOfDay timeOfDay, int32_t backgroundTemplate,
                                            int32_t foregroundTemplate) {
    const TimeOfDay current = m_world->levelInfo() ? m_world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    if (!m_scene || timeOfDay == current) {
        return;
    }
    m_host->showTimeOfDayChanger(timeOfDay, backgroundTemplate, foregroundTemplate);
}
