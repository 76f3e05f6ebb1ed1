// The level-service user kept in the user folder between runs: each client below stands for one
// start of the program with the same user folder.
#include "online/service/OnlineIdentityFile.h"
#include "online/service/WebServiceClient.h"
#include "services/user/UserFolder.h"

#include "tests/online/service/ServiceTestSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class OnlineIdentityFileTest : public ::testing::Test {
protected:
    static void fail(WebServiceClient& client, RecordingOwner& owner, int32_t kind, uint32_t status) {
        WebServiceClient::Listener* listener = client.createListener(&owner);
        listener->onRequestFinished(RequestInfo{kind, {0, 0, 0}});
        listener->onRequestFailed(RequestInfo{kind, {0, 0, 0}}, HttpError{httpTransferFailed, status, {}});
    }
    // A client started on the user folder for the host, as the program starts it.
    static std::unique_ptr<WebServiceClient> start(const std::string& host = "levels.test") {
        auto client = std::make_unique<WebServiceClient>();
        const WebServiceClient::Hosts hosts{host, "static.test"};
        client->setHosts(hosts, hosts, host);
        client->keepIdentityInUserFolder();
        return client;
    }
    std::string file() const { return userFilePath(onlineIdentityFileName, userFileInData); }
    static unsigned permissions(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 01000;
    }
    int keptCopies() const {
        int copies = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(file()).parent_path()))
            if (entry.path().filename().string().rfind(std::string(onlineIdentityFileName) + ".damaged-",
                                                       0) == 0)
                ++copies;
        return copies;
    }

    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    RecordingOwner owner;
};

TEST_F(OnlineIdentityFileTest, TheRegisteredAndNamedUserIsTheSameUserAfterARestart) {
    {
        auto first = start();
        EXPECT_TRUE(first->identity().userId.empty());
        deliverReply(*first, owner, WebServiceClient::kindRegister,
                     R"({"Status":0,"UserID":"u1","UserSecret":"s3cret","UserName":"","DevID":"d"})");
        deliverReply(*first, owner, WebServiceClient::kindUpdateUserName, R"({"UserName":"Maker"})");
    }
    // Readable and writable by its owner alone, whatever the umask lets other files be.
    EXPECT_EQ(permissions(file()), 0600u);
    auto second = start();
    EXPECT_EQ(second->identity().userId, "u1");
    EXPECT_EQ(second->identity().userSecret, "s3cret");
    EXPECT_EQ(second->identity().userName, "Maker");
    // Another service's users are its own: a client of another host registers anew, and its user
    // goes in beside the first one.
    auto other = start("levels.other");
    EXPECT_TRUE(other->identity().userId.empty());
    deliverReply(*other, owner, WebServiceClient::kindRegister,
                 R"({"Status":0,"UserID":"u2","UserSecret":"t"})");
    EXPECT_EQ(start()->identity().userId, "u1");
    EXPECT_EQ(start("levels.other")->identity().userId, "u2");
}

TEST_F(OnlineIdentityFileTest, ADamagedFileIsKeptAsidePrivatelyAndANewRegistrationWritesAnew) {
    const struct {
        const char* name;
        const char* text;
    } damaged[] = {
        {"cut short", R"({"levels.test":{"UserID":"u1","UserSec)"},
        {"not an object", R"(["u1"])"},
        {"a user without a secret", R"({"levels.test":{"UserID":"u1"}})"},
        {"an id that is no text", R"({"levels.test":{"UserID":7,"UserSecret":"s"}})"},
    };
    for (const auto& row : damaged) {
        SCOPED_TRACE(row.name);
        fs::remove_all(tree.path("xdg"));
        tree.write("xdg/Quillow/data/" + std::string(onlineIdentityFileName), row.text);
        fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
        auto client = start();
        EXPECT_TRUE(client->identity().userId.empty());
        // The file as it was stays beside, no more readable than it was.
        ASSERT_EQ(keptCopies(), 1);
        EXPECT_EQ(permissions(file() + ".damaged-1"), 0600u);
        EXPECT_EQ(TempTree::read(file() + ".damaged-1"), row.text);
        deliverReply(*client, owner, WebServiceClient::kindRegister,
                     R"({"Status":0,"UserID":"u9","UserSecret":"n"})");
        EXPECT_EQ(start()->identity().userId, "u9");
        EXPECT_EQ(keptCopies(), 1);
    }
}

TEST_F(OnlineIdentityFileTest, AUserTheServiceNoLongerKnowsIsForgottenAndARefusalSaysSo) {
    {
        auto client = start();
        deliverReply(*client, owner, WebServiceClient::kindRegister,
                     R"({"Status":0,"UserID":"u1","UserSecret":"s","UserName":"Maker"})");
        // A level of another user's is refused; the user stays.
        fail(*client, owner, WebServiceClient::kindPublish, 403);
        EXPECT_EQ(client->identity().userId, "u1");
        EXPECT_EQ(start()->identity().userId, "u1");
        // An unknown secret: the next account step registers anew, also after a restart.
        fail(*client, owner, WebServiceClient::kindPublish, 401);
        EXPECT_TRUE(client->identity().userId.empty());
        EXPECT_TRUE(client->identity().userSecret.empty());
    }
    EXPECT_TRUE(start()->identity().userId.empty());
}

} // namespace
