#pragma once

#include <string>

namespace Json {
class Value;
}

// The signed-in user of the level service; the level-service client holds the one instance.
struct OnlineIdentity {
    // Reads a registration reply: UserName (empty when absent), UserID, FbID and DevID ("N/A" when
    // absent), UserSecret and ProgressUrl (empty when absent). A member of another type counts as absent.
    void readJson(const Json::Value& root);
    // Prepares a registration: the name and id empty, the device and social ids from the social
    // services. No social service answers on this platform yet, so those are empty too.
    void refresh();

    std::string userName;
    std::string userId;
    // The secret the service gave with the user id; it proves the requests made for the user.
    std::string userSecret;
    std::string fbId;
    std::string gPlusId;
    std::string gPlusUserId;
    std::string devId;
    std::string fbUserId;
    std::string fbBusinessToken;
    std::string progressUrl;
    std::string platform;
};
