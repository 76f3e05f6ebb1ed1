#pragma once

#include "online/http/HttpTypes.h"
#include "online/service/ServerCallbackListener.h"
#include "online/service/WebServiceClient.h"

#include <string>
#include <vector>

// Records every call that reaches an owner, one line each ("published <LevelID>", "failed 12 0 0
// <message>", ...), with copies of the lists and bytes handed over.
class RecordingOwner : public ServerCallbackListener {
public:
    void onFeedsReceived(const std::vector<OnlineFeed>& list) override {
        feeds = list;
        calls.push_back("feeds " + std::to_string(list.size()));
    }
    void onLevelListReceived(const std::vector<OnlineLevel>& list) override {
        levels = list;
        calls.push_back("levels " + std::to_string(list.size()));
    }
    void onLevelDataReceived(OnlineLevel& level) override {
        bytes.assign(level.levelData, level.levelData + level.levelDataLength);
        calls.push_back("data");
    }
    void onLevelPublished(OnlineLevel& level) override {
        calls.push_back("published " + level.serviceLevelId);
    }
    void onUserNameChecked(bool available) override { calls.push_back(available ? "available" : "taken"); }
    void onUserRegistered() override { calls.push_back("registered"); }
    void onUserNameUpdated() override { calls.push_back("renamed"); }
    void onLevelRated(OnlineLevel&) override { calls.push_back("rated"); }
    void onLevelReported(OnlineLevel&) override { calls.push_back("reported"); }
    void onFileReceived(OnlineFile& file) override {
        bytes.assign(file.bytes, file.bytes + file.length);
        calls.push_back("file");
    }
    void onRequestFailed(int32_t kind, const HttpError& error) override {
        calls.push_back("failed " + std::to_string(kind) + " " + std::to_string(error.code) + " " +
                        std::to_string(error.systemError) +
                        (error.message.empty() ? "" : " " + error.message));
    }
    void onConnectionAvailable() override { calls.push_back("connected"); }

    std::string last() const { return calls.empty() ? "" : calls.back(); }

    std::vector<std::string> calls;
    std::vector<OnlineFeed> feeds;
    std::vector<OnlineLevel> levels;
    std::vector<unsigned char> bytes;
};

// Hands a reply of the kind to a new adapter of the client for the owner, as a dispatch does; the
// adapter reads it into the level when one is given.
inline void deliverReply(WebServiceClient& client, ServerCallbackListener& owner, int32_t kind,
                         const std::string& reply, OnlineLevel* level = nullptr) {
    WebServiceClient::Listener* listener = client.createListener(&owner);
    listener->level = level;
    HttpResponse response;
    response.info.kind = kind;
    response.bytes.assign(reply.begin(), reply.end());
    response.length = static_cast<uint32_t>(reply.size());
    listener->onRequestFinished(response.info);
    listener->onDataReceived(response);
}
