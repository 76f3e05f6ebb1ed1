#pragma once

#include <string>

// A social network service for sharing and logging in; on this platform only its dummy exists.
class IFacebook {
public:
    virtual ~IFacebook() = default;
    virtual bool initWithAppId(const std::string& appId) = 0;
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual bool isLoggedIn() const = 0;
    virtual const std::string& userId() const = 0;
    virtual const std::string& facebookId() const = 0;
    virtual const std::string& businessToken() const = 0;
};
