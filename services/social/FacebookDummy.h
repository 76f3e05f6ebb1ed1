#pragma once

#include "services/social/IFacebook.h"

#include <string>

// The service of a platform without the network: it remembers only whether it was logged in, and
// every name it gives is empty.
class FacebookDummy : public IFacebook {
public:
    bool initWithAppId(const std::string&) override { return false; }
    void login() override { m_loggedIn = true; }
    void logout() override { m_loggedIn = false; }
    bool isLoggedIn() const override { return m_loggedIn; }
    const std::string& userId() const override { return m_name; }
    const std::string& facebookId() const override { return m_name; }
    const std::string& businessToken() const override { return m_name; }

private:
    std::string m_name;
    bool m_loggedIn = false;
};
