#pragma once

// A second social network service; on this platform only its dummy exists.
class ITwitter {
public:
    virtual ~ITwitter() = default;
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual bool isLoggedIn() const = 0;
};
