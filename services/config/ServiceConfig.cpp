#include "services/config/ServiceConfig.h"

#include "services/user/UserFolder.h"

#include <INIReader.h>

#include <fstream>
#include <iterator>
#include <sstream>

ServiceConfig parseServiceConfig(const std::string& text) {
    ServiceConfig config;
    INIReader reader(text.data(), text.size());
    if (reader.ParseError() != 0)
        return config;
    config.levelServiceHost = reader.Get("services", "level_service", config.levelServiceHost);
    config.staticHost = reader.Get("services", "static", config.staticHost);
    config.probeHost = reader.Get("services", "probe", config.probeHost);
    config.transport.caFile = reader.Get("services", "ca_file", "");
    const long deadline = reader.GetInteger("services", "transfer_timeout", 0);
    if (deadline > 0 && deadline <= 86400)
        config.transport.transferDeadlineMs = deadline * 1000;
    std::istringstream entries(reader.Get("services", "connect_to", ""));
    for (std::string entry; entries >> entry;)
        config.transport.connectTo.push_back(entry);
    return config;
}

ServiceConfig loadServiceConfig() {
    std::ifstream file(userDataFolder() + "services.ini", std::ios::binary);
    if (!file)
        return ServiceConfig();
    return parseServiceConfig(std::string(std::istreambuf_iterator<char>(file), {}));
}
