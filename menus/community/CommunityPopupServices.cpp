/*
 * Picks the installed service or the program's own at each call, so a replacement set later takes
 * effect at once.
 */
#include "menus/community/CommunityPopupServices.h"

#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "online/service/WebServiceClient.h"

WebServiceClient& communityPopupClient() {
    return CommunityPopupServices::client ? *CommunityPopupServices::client : WebServiceClient::instance();
}

OnlineContent& communityPopupContent() {
    return CommunityPopupServices::content ? *CommunityPopupServices::content : OnlineContent::instance();
}

bool communityPopupCanSend() {
    return CommunityPopupServices::http || theHttpClient;
}

void pumpCommunityPopupReplies() {
    HttpClient* http = CommunityPopupServices::http ? CommunityPopupServices::http : theHttpClient;
    if (!http) {
        return;
    }
    // Pumping comes first, so a reply it completes can be dispatched in the same call.
    http->pump();
    http->dispatchResponses();
}
