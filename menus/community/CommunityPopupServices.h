#pragma once

#include <functional>

class HttpClient;
class OnlineContent;
class WebServiceClient;

// What the community's report and share popups talk to: the program's level-service client, its
// HTTP client and the online content unless a test installs its own.
struct CommunityPopupServices {
    static inline WebServiceClient* client = nullptr;
    static inline OnlineContent* content = nullptr;
    static inline HttpClient* http = nullptr;
};

WebServiceClient& communityPopupClient();
OnlineContent& communityPopupContent();
// Whether requests can go out: an HTTP client is installed (the program always installs one).
bool communityPopupCanSend();
// Sends what is queued and hands the finished replies to their listeners; nothing without a client.
void pumpCommunityPopupReplies();
