#pragma once

#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <string>

// The cheer over the result screen, from the "cheers" element of "missions.xml": one "category"
// element per category, identified by its "id" attribute ("0" to "4"), each holding entries whose
// "name" attribute is a localisation key. The first entry of category "0" stands for the level's
// own title.

// The category: the number of completed missions when at least one is new in this run; otherwise
// 4 for a new clones record, else 0.
int32_t cheerCategory(int32_t newMissions, int32_t completedMissions, int32_t clonesSaved,
                      int32_t bestClones);

// The key of one entry of the category, picked by a generator seeded with `seed` (index = its next
// value modulo the number of entries); empty when the pick stands for the level's title or the
// category has no entries.
std::string pickCheer(const XmlNode* cheers, int32_t category, uint32_t seed);
