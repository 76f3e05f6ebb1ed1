#pragma once

class OnlineContent;
class WebServiceClient;

// What the community screens talk to: the program's level-service client and online content unless
// a test installs its own.
struct CommunityServices {
    static inline WebServiceClient* client = nullptr;
    static inline OnlineContent* content = nullptr;
};

WebServiceClient& communityClient();
OnlineContent& communityContent();
