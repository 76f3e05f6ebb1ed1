#include "online/service/OnlineIdentity.h"

#include "online/service/ReplyJson.h"

void OnlineIdentity::readJson(const Json::Value& root) {
    userName = memberText(root, "UserName", "");
    userId = memberText(root, "UserID", "N/A");
    userSecret = memberText(root, "UserSecret", "");
    fbId = memberText(root, "FbID", "N/A");
    devId = memberText(root, "DevID", "N/A");
    progressUrl = memberText(root, "ProgressUrl", "");
}

void OnlineIdentity::refresh() {
    userName.clear();
    userId.clear();
    userSecret.clear();
    // The social services' device id and social ids; none of them is written on this platform.
    devId.clear();
    fbId.clear();
    fbUserId.clear();
    fbBusinessToken.clear();
}
