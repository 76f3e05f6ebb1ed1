/*
 * Turns ini text into a ServiceConfig by starting from defaults and letting a setting replace its
 * default only when it passes its check. loadServiceConfig only fetches the text, so the login
 * name is looked up even when the file cannot be opened.
 */
#include "services/config/ServiceConfig.h"

#include "services/user/UserFolder.h"

#include <INIReader.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

ServiceConfig parseServiceConfig(const std::string& text) {
    ServiceConfig config;
    const char* login = std::getenv("USER");
    config.storePersonaName = login && *login ? login : "Player";
    INIReader reader(text.data(), text.size());
    // One malformed line is enough to give up every setting, including those on good lines.
    if (reader.ParseError() != 0)
        return config;
    config.levelServiceHost = reader.Get("services", "level_service", config.levelServiceHost);
    config.staticHost = reader.Get("services", "static", config.staticHost);
    config.probeHost = reader.Get("services", "probe", config.probeHost);
    config.transport.caFile = reader.Get("services", "ca_file", "");
    const long deadline = reader.GetInteger("services", "transfer_timeout", 0);
    // Seconds become milliseconds, so 120 is stored as 120000. Zero, a negative number or more
    // than a day leaves the transport's own deadline.
    if (deadline > 0 && deadline <= 86400)
        config.transport.transferDeadlineMs = deadline * 1000;
    std::istringstream entries(reader.Get("services", "connect_to", ""));
    for (std::string entry; entries >> entry;)
        config.transport.connectTo.push_back(entry);
    const std::string userId = reader.Get("store", "user_id", "");
    // Testing for digits first refuses a minus sign, which strtoull would accept and wrap.
    // Nineteen digits always fit in 64 bits.
    if (!userId.empty() && userId.find_first_not_of("0123456789") == std::string::npos &&
        userId.size() <= 19) {
        const uint64_t id = std::strtoull(userId.c_str(), nullptr, 10);
        if (id > 0)
            config.storeUserId = id;
    }
    // An empty name keeps the login's: the leaderboards and the social screens show a name.
    const std::string persona = reader.Get("store", "persona_name", "");
    if (!persona.empty())
        config.storePersonaName = persona;
    return config;
}

ServiceConfig loadServiceConfig() {
    std::ifstream file(userDataFolder() + "services.ini", std::ios::binary);
    if (!file)
        return parseServiceConfig("");
    return parseServiceConfig(std::string(std::istreambuf_iterator<char>(file), {}));
}
