#pragma once

#include <cstdint>

// Questions answered from the parsed definition documents (GameDocuments.h).

// A level's loading tip as it may be used: kept when a "tip" element under the root of "tips.xml"
// has that "id", otherwise the first such tip's id (0 when it has none, or when the list holds no tip). A
// tips document that was never loaded cannot tell, and leaves the tip as it is.
void validateTipId(int32_t& tipId);
