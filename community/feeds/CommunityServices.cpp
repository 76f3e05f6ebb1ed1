/*
 * Picks the installed service object or, when its pointer is null, the shared instance, afresh on
 * every call.
 */
#include "community/feeds/CommunityServices.h"

#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"

WebServiceClient& communityClient() {
    return CommunityServices::client ? *CommunityServices::client : WebServiceClient::instance();
}

OnlineContent& communityContent() {
    return CommunityServices::content ? *CommunityServices::content : OnlineContent::instance();
}
