#pragma once

#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <functional>
#include <vector>

// The walks of the save manager's progress questions and rules over the level lists: the level
// database's mode list and, for single player only, the downloaded list's "sp_levels". A pack's
// stages are its element "dawn" and every element after it. A missing list, pack or stage is walked
// as empty.
namespace levelwalk {

// The level database's "sp_levels" or "coop_levels".
const XmlNode* builtInList(bool coop);
// The downloaded "sp_levels" (null unless it holds a pack); never for co-op.
const XmlNode* downloadedList(bool coop);

// The "id" of an element: its leading decimal digits, 0 without any.
int32_t idOf(const XmlNode* element);
// The first pack of the list with the id.
const XmlNode* packIn(const XmlNode* list, int32_t packId);
const XmlNode* builtInPack(int32_t packId, bool coop);
// The pack lookup: the level database's, else (single player) the downloaded list's.
const XmlNode* lookUpPack(int32_t packId, bool coop);

const XmlNode* firstStage(const XmlNode* pack);
const XmlNode* stageAt(const XmlNode* pack, int32_t stage);

// Calls visit with each level id of the stage, in order, while it returns true; false when stopped.
bool eachLevelOfStage(const XmlNode* stage, const std::function<bool(int32_t)>& visit);
bool eachLevelOfPack(const XmlNode* pack, const std::function<bool(int32_t)>& visit);
// The level ids of a stage in order.
std::vector<int32_t> levelsOfStage(const XmlNode* stage);

// The stage a single-player stage query reads: pack 2 keeps its fourth stage, packs 3 and 4 their
// first.
int32_t remappedStage(int32_t packId, int32_t stage);

// Every pack id of the mode: the level database's packs, then (single player) the downloaded ones.
std::vector<int32_t> packIdsOfMode(bool coop);
// Every pack element of the mode, built-in then downloaded.
std::vector<const XmlNode*> packsOfMode(bool coop);

} // namespace levelwalk
