#pragma once

#include <string>

// The community share screen's side of a share-link request.
class BranchToolsListener {
public:
    virtual ~BranchToolsListener() = default;
    virtual void onShareLink(const std::string& link) = 0;
};

// Asks for a share link of a published level; the answer, "no link", comes before this returns. A
// null listener is ignored.
void requestShareLink(BranchToolsListener* listener);
