/*
 * Routes logins and name queries to two owned network services or to the global store platform,
 * which it does not own and can do without. init makes the network services; until it runs their
 * pointers are null and the calls here pass over them. The platform takes part only when its kind
 * matches the request.
 */
#include "services/social/SocialServices.h"

#include "services/social/FacebookDummy.h"
#include "services/social/SocialPlatformI.h"
#include "services/social/TwitterDummy.h"

bool SocialServices::init() {
    m_facebook = std::make_unique<FacebookDummy>();
    m_twitter = std::make_unique<TwitterDummy>();
    return m_facebook->initWithAppId(networkAppId);
}

void SocialServices::login(int32_t index) {
    switch (index) {
    case 0:
        if (m_facebook)
            m_facebook->login();
        break;
    case 1:
        if (m_twitter)
            m_twitter->login();
        break;
    case 2:
    case 3:
        if (theSocialPlatform && platformKind == index)
            theSocialPlatform->signIn(1);
        break;
    default:
        break;
    }
}

std::string SocialServices::userName(int32_t service) {
    if (service == 1)
        return m_facebook ? m_facebook->userId() : std::string();
    std::string name;
    // Service numbers are one above the kinds: service 3 needs kind 2 and service 4 kind 3,
    // whereas login compares its index with the kind directly.
    if ((service == 3 || service == 4) && theSocialPlatform && theSocialPlatform->isSignedIn() &&
        platformKind == service - 1)
        name = theSocialPlatform->userName();
    m_lastUserName = name;
    return name;
}

int32_t SocialServices::firstLoggedIn() const {
    if (m_facebook && m_facebook->isLoggedIn())
        return 1;
    if (m_twitter && m_twitter->isLoggedIn())
        return 2;
    if (theSocialPlatform && theSocialPlatform->isSignedIn()) {
        if (platformKind == 2)
            return 3;
        if (platformKind == 3)
            return 4;
    }
    return 0;
}
