#pragma once

#include "platform/CurlHttpTransport.h"

#include <cstdint>
#include <string>
#include <vector>

// Where the online services live. Read from the optional "services.ini" at the top of the user data
// folder, one folder above "config.ini" (which lives in its "data/"):
//
//   [services]
//   level_service = levels.example.org     ; host names, without scheme
//   static = static.example.org
//   probe = levels.example.org
//   ca_file = /path/to/ca.pem              ; certificates to trust instead of the system's
//   connect_to = levels.test:443:127.0.0.1:8443 static.test:443:127.0.0.1:8443
//   transfer_timeout = 120                 ; seconds a whole transfer may take (1 to 86400)
//
//   [store]
//   user_id = 1                            ; the store user on this machine (a decimal number)
//   persona_name = Player                  ; the name shown on the leaderboards
//
// The defaults are names under ".invalid", which never resolve: an unconfigured game contacts
// nobody.
struct ServiceConfig {
    std::string levelServiceHost = "levels.quillow.invalid";
    std::string staticHost = "static.quillow.invalid";
    std::string probeHost = "probe.quillow.invalid";
    HttpTransportSettings transport;
    // The store user: id 1 unless a positive number is given; the persona name defaults to the
    // login name of the environment ($USER), else "Player".
    uint64_t storeUserId = 1;
    std::string storePersonaName;
};

// The configuration in the text of a services.ini; unknown keys and sections are ignored, and a
// text that does not parse gives the defaults.
ServiceConfig parseServiceConfig(const std::string& text);
// The configuration of the user data folder's services.ini, or the defaults without one.
ServiceConfig loadServiceConfig();
