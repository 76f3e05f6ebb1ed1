#pragma once

#include "services/social/ITwitter.h"

// The service of a platform without the network: it remembers only whether it was logged in.
class TwitterDummy : public ITwitter {
public:
    void login() override { m_loggedIn = true; }
    void logout() override { m_loggedIn = false; }
    bool isLoggedIn() const override { return m_loggedIn; }

private:
    bool m_loggedIn = false;
};
