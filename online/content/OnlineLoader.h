#pragma once

#include "online/service/ServerCallbackListener.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class OnlineContent;
class WebServiceClient;

// Fetches what the online content keeps from the static host: a connection probe first, then the
// online level list; it also takes the replies of the four news files and downloads their items'
// images. A downloaded XML file replaces the local copy only when it is well formed.
//
// Its flags tell the screens how far it got (the online level list screen waits for
// levelListSettled, the main menu starts the loader again while that bit is clear).
//
// Main thread only; replies arrive while a screen pumps the HTTP client.
class OnlineLoader : public ServerCallbackListener {
public:
    static constexpr uint32_t started = 0x1;
    static constexpr uint32_t connectionAvailable = 0x2;
    static constexpr uint32_t noConnection = 0x4;
    static constexpr uint32_t levelListRequested = 0x8;
    static constexpr uint32_t levelListSettled = 0x10;
    // The bits of news feed n (0 to 3).
    static constexpr uint32_t newsSettled(int feed) { return 0x40u << (4 * feed); }
    static constexpr uint32_t imageRequested(int feed) { return 0x80u << (4 * feed); }
    static constexpr uint32_t imageReady(int feed) { return 0x100u << (4 * feed); }

    // The scratch file in the cache folder that a downloaded XML file is checked in.
    static constexpr const char* validationFileName = "xml_validate.xml";

    explicit OnlineLoader(OnlineContent& content);
    ~OnlineLoader() override;
    OnlineLoader(const OnlineLoader&) = delete;
    OnlineLoader& operator=(const OnlineLoader&) = delete;

    // Sends the connection probe, unless the loader runs or ran with a connection.
    void start();
    uint32_t flags() const { return m_flags; }

    // Downloads the image of the feed's news item into the cache folder, unless it is there
    // already. Only for a feed that settled, and only from an https address.
    void requestNewsImage(int feed, const std::string& fileName, const std::string& url);

    // The news files are not downloaded: the feed's copy in the data folder (if any) is read as if
    // its download had failed, once per run.
    void readLocalNews(int feed);

    // The level-service client it asks; the program's own unless set.
    void setClient(WebServiceClient* client) { m_client = client; }

    void onFileReceived(OnlineFile& file) override;
    void onOnlineLevelsReceived(const unsigned char* bytes, uint32_t length) override;
    void onLevelWorldNewsReceived(const unsigned char* bytes, uint32_t length) override {
        onNewsReceived(0, bytes, length);
    }
    void onEditorNewsReceived(const unsigned char* bytes, uint32_t length) override {
        onNewsReceived(1, bytes, length);
    }
    void onMainMenuNewsReceived(const unsigned char* bytes, uint32_t length) override {
        onNewsReceived(2, bytes, length);
    }
    void onPauseNewsReceived(const unsigned char* bytes, uint32_t length) override {
        onNewsReceived(3, bytes, length);
    }
    void onRequestFailed(int32_t kind, const HttpError& error) override;
    void onConnectionAvailable() override;

private:
    // The download of one feed's image: its own owner, so that a reply or a failure always reaches
    // the feed that asked, however many downloads are in flight. The record stays until the feed's
    // next download replaces it, long after its answer.
    class ImageDownload : public ServerCallbackListener {
    public:
        ImageDownload(OnlineLoader& loader, int feed, std::string fileName, std::string url);
        void onFileReceived(OnlineFile& file) override;
        void onRequestFailed(int32_t kind, const HttpError& error) override;

        OnlineFile file;

    private:
        OnlineLoader& m_loader;
        int m_feed;
    };

    WebServiceClient& client() const;
    void onNewsReceived(int feed, const unsigned char* bytes, uint32_t length);
    // Checks the bytes through the scratch file and, when they are well formed, writes them to the
    // data folder's file; false when nothing was replaced.
    bool acceptXml(const std::string& fileName, const unsigned char* bytes, uint32_t length);
    void imageReceived(int feed, OnlineFile& file);
    void imageFailed(int feed);

    OnlineContent& m_content;
    uint32_t m_flags = 0;
    std::array<std::unique_ptr<ImageDownload>, 4> m_downloads;
    WebServiceClient* m_client = nullptr;
};
