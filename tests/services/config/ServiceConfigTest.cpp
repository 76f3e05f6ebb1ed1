/*
 * Checks how service settings are read, both from a services.ini under XDG_DATA_HOME and from text
 * handed straight to parseServiceConfig. The tests that load from disk point that variable into a
 * temporary tree, so the settings of whoever runs them play no part. One rule runs through the
 * expectations: a value that is absent, malformed or out of range gives way to its default and
 * does not stop the load.
 */
#include "services/config/ServiceConfig.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceConfigTest, WithoutAFileNothingIsContactedAndThePlayerHasTheLoginsName) {
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    ScopedEnv login{"USER", "ann"};
    const ServiceConfig config = loadServiceConfig();
    // The .invalid ending is reserved and never resolves, so a default host cannot lead to a real
    // server.
    for (const std::string& host : {config.levelServiceHost, config.staticHost, config.probeHost})
        EXPECT_TRUE(host.ends_with(".invalid")) << host;
    EXPECT_EQ(config.transport.caFile, "");
    EXPECT_TRUE(config.transport.connectTo.empty());
    EXPECT_EQ(config.storeUserId, 1u);
    EXPECT_EQ(config.storePersonaName, "ann");
    ScopedEnv nobody{"USER", nullptr};
    EXPECT_EQ(loadServiceConfig().storePersonaName, "Player");
}

TEST(ServiceConfigTest, TheFileNamesHostsTheCaAndConnectToEntries) {
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    // The static line stands under [other], so the static host must keep its default. Two spaces
    // part the connect_to entries, and no empty entry may come of them.
    tree.write("xdg/Quillow/services.ini",
               "[services]\n"
               "level_service = levels.test\n"
               "ca_file = /tmp/ca.pem\n"
               "connect_to = levels.test:443:127.0.0.1:4443  static.test:443:127.0.0.1:4443\n"
               "[other]\nstatic = ignored\n");
    const ServiceConfig config = loadServiceConfig();
    EXPECT_EQ(config.levelServiceHost, "levels.test");
    EXPECT_TRUE(config.staticHost.ends_with(".invalid"));
    EXPECT_EQ(config.transport.caFile, "/tmp/ca.pem");
    EXPECT_EQ(config.transport.connectTo,
              (std::vector<std::string>{"levels.test:443:127.0.0.1:4443", "static.test:443:127.0.0.1:4443"}));

    // A file that does not parse is no configuration.
    EXPECT_TRUE(parseServiceConfig("[services\nlevel_service = levels.test\n")
                    .levelServiceHost.ends_with(".invalid"));
}

TEST(ServiceConfigTest, TheTransferDeadlineInSeconds) {
    struct Case {
        const char* value;
        long milliseconds;
    };
    // Seconds become milliseconds, and both limits count as valid: 86400 gives 86400000, while
    // 86401 falls back to 120000 and is not clamped to the limit.
    const Case cases[] = {
        {nullptr, 120000}, {"30", 30000},  {"1", 1000},       {"86400", 86400000},
        {"0", 120000},     {"-5", 120000}, {"86401", 120000}, {"soon", 120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        // A null value leaves the whole key out, so that case tests a missing line and not an
        // empty value.
        const std::string text = std::string("[services]\n") +
                                 (c.value ? std::string("transfer_timeout = ") + c.value + "\n" : "");
        EXPECT_EQ(parseServiceConfig(text).transport.transferDeadlineMs, c.milliseconds);
    }
}

TEST(ServiceConfigTest, TheStoreUserIsAPositiveNumberElseTheFirst) {
    ScopedEnv login{"USER", "ann"};
    // A number must be valid as a whole: 12abc is not read as 12, -4 does not wrap round, and the
    // 23-digit value, too large for 64 bits, is not cut down.
    struct Case {
        const char* text;
        uint64_t userId;
        const char* persona;
    } cases[] = {
        {"", 1, "ann"},
        {"[store]\nuser_id = 76561\npersona_name = Bo\n", 76561, "Bo"},
        {"[store]\nuser_id = 0\n", 1, "ann"},
        {"[store]\npersona_name =\n", 1, "ann"},
        {"[store]\nuser_id = -4\n", 1, "ann"},
        {"[store]\nuser_id = 12abc\n", 1, "ann"},
        {"[store]\nuser_id = 99999999999999999999999\n", 1, "ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ServiceConfig config = parseServiceConfig(c.text);
        EXPECT_EQ(config.storeUserId, c.userId);
        EXPECT_EQ(config.storePersonaName, c.persona);
    }
}

} // namespace
