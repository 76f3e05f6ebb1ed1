/*
 * Takes the user id and the upload address from a progress reply.
 */
#include "online/service/OnlineProgress.h"

#include "online/service/ReplyJson.h"

void OnlineProgress::readJson(const Json::Value& root) {
    userId = memberText(root, "UserID", "N/A");
    saveUrl = memberText(root, "saveUrl", "N/A");
}
