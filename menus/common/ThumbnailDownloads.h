#pragma once

#include "online/http/HttpTypes.h"
#include "online/service/OnlineLevel.h"
#include "online/service/ServerCallbackListener.h"

#include <cstdint>

class RemoteThumbnail;
class WebServiceClient;

// The one thumbnail download of a grid of level cards: while one card's picture is being fetched the
// other cards wait their turn, so that a fast scroll never fires a burst of requests. The request
// goes through the level service's client with a copy of the level kept here, so the card may move
// on or go meanwhile; the reply reaches the card that asked unless it has moved on, and a dropped
// request keeps the slot until its reply or failure is in. The grid and its cards share it
// (std::shared_ptr) so that it outlives whichever goes last; going, it detaches from the client,
// which then drops a late reply.
class ThumbnailDownloads : public ServerCallbackListener {
public:
    // The client the requests go through; the program's when null.
    explicit ThumbnailDownloads(WebServiceClient* client = nullptr);
    ~ThumbnailDownloads() override;
    ThumbnailDownloads(const ThumbnailDownloads&) = delete;
    ThumbnailDownloads& operator=(const ThumbnailDownloads&) = delete;

    bool busy() const { return m_busy; }
    // Asks for the level's thumbnail for the card; false, with nothing asked, while busy.
    bool start(RemoteThumbnail* card, const OnlineLevel& level);
    // The card no longer wants what it asked for; the slot stays busy until the request ends.
    void drop(const RemoteThumbnail* card);
    WebServiceClient& client() const;

    void onThumbnailReceived(OnlineLevel& level) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

private:
    WebServiceClient* m_client;
    OnlineLevel m_level;
    RemoteThumbnail* m_card = nullptr;
    bool m_busy = false;
};
