#pragma once

#include "online/http/HttpTypes.h"
#include "online/service/OnlineFeed.h"
#include "online/service/OnlineFile.h"
#include "online/service/OnlineLevel.h"
#include "online/service/OnlineProgress.h"

#include <cstdint>
#include <string>
#include <vector>

// What a screen that asks the level service implements to hear the answers; every operation does
// nothing unless overridden. Lists, records' byte members and reply bytes handed over are valid
// only during the call; an owner that keeps them copies them. An owner detaches itself from the
// client (WebServiceClient::detachOwner) before it is destroyed.
class ServerCallbackListener {
public:
    virtual ~ServerCallbackListener() = default;
    virtual void onFeedsReceived(const std::vector<OnlineFeed>&) {}
    virtual void onFeedThumbnailReceived(OnlineFeed&) {}
    virtual void onLevelListReceived(const std::vector<OnlineLevel>&) {}
    virtual void onLevelDataReceived(OnlineLevel&) {}
    virtual void onThumbnailReceived(OnlineLevel&) {}
    virtual void onLevelPublished(OnlineLevel&) {}
    virtual void onUserNameChecked(bool) {}
    virtual void onUserRegistered() {}
    virtual void onUserNameUpdated() {}
    virtual void onLevelRated(OnlineLevel&) {}
    virtual void onLevelReported(OnlineLevel&) {}
    virtual void onProgressUploaded(OnlineProgress&) {}
    virtual void onProgressDownloaded(OnlineProgress&) {}
    virtual void onFileReceived(OnlineFile&) {}
    virtual void onLevelFileReceived(OnlineLevel&) {}
    virtual void onOnlineLevelsReceived(const unsigned char*, uint32_t) {}
    virtual void onTextReceived(std::string) {}
    virtual void onLevelWorldNewsReceived(const unsigned char*, uint32_t) {}
    virtual void onEditorNewsReceived(const unsigned char*, uint32_t) {}
    virtual void onMainMenuNewsReceived(const unsigned char*, uint32_t) {}
    virtual void onPauseNewsReceived(const unsigned char*, uint32_t) {}
    virtual void onRequestFailed(int32_t, const HttpError&) {}
    virtual void onConnectionAvailable() {}
};
