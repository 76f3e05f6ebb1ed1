#include "services/social/BranchToolsListener.h"

void requestShareLink(BranchToolsListener* listener) {
    // This platform has no link service: the answer is known at once.
    if (listener)
        listener->onShareLink("no link");
}
