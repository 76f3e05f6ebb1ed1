/*
 * Runs one thumbnail request at a time. start fills the slot and gives the client this object as
 * listener; either callback empties the slot and passes the outcome to the card still noted, if
 * there is one.
 */
#include "menus/common/ThumbnailDownloads.h"

#include "menus/common/RemoteThumbnail.h"
#include "online/service/WebServiceClient.h"

ThumbnailDownloads::ThumbnailDownloads(WebServiceClient* client) : m_client(client) {}

ThumbnailDownloads::~ThumbnailDownloads() {
    client().detachOwner(this);
}

WebServiceClient& ThumbnailDownloads::client() const {
    return m_client ? *m_client : WebServiceClient::instance();
}

bool ThumbnailDownloads::start(RemoteThumbnail* card, const OnlineLevel& level) {
    if (m_busy) {
        return false;
    }
    m_level = OnlineLevel();
    m_level.levelId = level.levelId;
    m_level.version = level.version;
    m_level.packId = level.packId;
    m_level.thumbnailUrl = level.thumbnailUrl;
    m_card = card;
    m_busy = true;
    client().downloadThumbnail(this, m_level);
    return true;
}

void ThumbnailDownloads::drop(const RemoteThumbnail* card) {
    if (m_card == card) {
        m_card = nullptr;
    }
}

void ThumbnailDownloads::onThumbnailReceived(OnlineLevel& level) {
    // The slot is emptied before the card is told, so a card that calls start from inside received
    // or failed finds it free and its new request is not wiped afterwards.
    RemoteThumbnail* card = m_card;
    m_card = nullptr;
    m_busy = false;
    if (card) {
        card->received(level.thumbnail, level.thumbnailLength);
    }
}

void ThumbnailDownloads::onRequestFailed(int32_t, const HttpError&) {
    RemoteThumbnail* card = m_card;
    m_card = nullptr;
    m_busy = false;
    if (card) {
        card->failed();
    }
}
