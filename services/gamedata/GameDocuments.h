#pragma once

#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <string>
#include <vector>

// The parsed definition files of the data folder. GameData::load fills them once at launch; they
// and the texts they point into stay until the process ends, so their elements may be kept
// anywhere. A document whose file was not loaded is empty (no root).
using XmlDocument = rapidxml::xml_document<char>;

extern XmlDocument obstaclesDocument;          // "obstacles.xml"
extern XmlDocument gameplayDocument;           // "gameplay.xml"
extern XmlDocument particleEffectsDocument;    // "particle_effects.xml"
extern XmlDocument soundsDocument;             // "sounds.xml"
extern XmlDocument backgroundDocument;         // "background.xml"
extern XmlDocument avatarsDocument;            // "avatars.xml"
extern XmlDocument objectPropertiesDocument;   // "object_properties.xml"
extern XmlDocument levelsDocument;             // "levels_consoles.xml"
extern XmlDocument levelPacksDocument;         // "levelpacks.xml"
extern XmlDocument toolsDocument;              // "tools.xml"
extern XmlDocument eyesDocument;               // "eyes.xml"
extern XmlDocument tipsDocument;               // "tips.xml"
extern XmlDocument missionsDocument;           // "missions.xml"
extern XmlDocument creditsDocument;            // "credits.xml"
extern XmlDocument achievementsDocument;       // "achievements_level_world_only.xml"
extern XmlDocument categoriesDocument;         // "categories.xml", optional
extern XmlDocument editorTemplatesDocument;    // "editor_templates.xml", optional
extern XmlDocument editorTutorialsDocument;    // "editor_tutorials.xml", optional
extern XmlDocument editorObjectGroupsDocument; // "editor_objectgroups.xml", optional

// "achievements.xml", optional: the achievement definitions.
extern XmlDocument achievementDefinitionsDocument;

// The "id" of every achievement definition (the children of achievements.xml's root), in file order;
// empty without the file.
std::vector<std::string> achievementDefinitionIds();
// The number of achievement definitions (element children of achievements.xml's root); 0 without it.
int32_t achievementDefinitionCount();

// The "rest" element of obstacles.xml, which holds the obstacle definitions; stored by the
// preload, null until then.
extern XmlNode* obstacleDefinitionsRoot;
