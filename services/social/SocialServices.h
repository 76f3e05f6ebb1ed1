#pragma once

#include "services/social/IFacebook.h"
#include "services/social/ITwitter.h"

#include <memory>
#include <string>

// The social network services beside the store platform, owned by the online content store.
// Services are numbered from 1 as firstLoggedIn answers: 1 the first network, 2 the second, 3 and 4
// the platform when its kind is 2 or 3 (never on this platform).
class SocialServices {
public:
    // The social network's application id of the product's configuration.
    static constexpr const char* networkAppId = "0";

    // Makes both services (logged out) and initialises the first; its answer (false here).
    bool init();
    // Index 0 logs in the first network, 1 the second; 2 and 3 sign the platform in when its kind
    // equals the index.
    void login(int32_t index);
    // 1: the first network's name; 3 and 4: the platform's user name when it is signed in and of
    // kind 2 or 3; otherwise empty. Apart from 1, the answer is also kept in lastUserName.
    std::string userName(int32_t service);
    int32_t firstLoggedIn() const;

    IFacebook* facebook() const { return m_facebook.get(); }
    ITwitter* twitter() const { return m_twitter.get(); }
    const std::string& lastUserName() const { return m_lastUserName; }

private:
    std::unique_ptr<IFacebook> m_facebook;
    std::unique_ptr<ITwitter> m_twitter;
    std::string m_lastUserName;
};
