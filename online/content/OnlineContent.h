#pragma once

#include "game/world/core/FrameRateMeter.h"
#include "online/content/CommunityProgress.h"
#include "online/content/CommunitySearchConfig.h"
#include "online/content/OnlineSession.h"
#include "online/service/OnlineLevel.h"
#include "services/levels/GameMode.h"
#include "services/social/SocialServices.h"
#include "services/util/XmlAttributes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class OnlineLoader;
class SaveManager;
class World;

// The platform name that news items and promotions name when they are meant for this game.
const char* platformNewsName();

// The process-wide store of what the game keeps about the online community and the online levels
// between screens: the session the community screens work on, the community progress, the list of
// official online levels ("online_levels.xml"), the four news documents, a few values that screens
// park here and the loader that fetches the online list, the news and their images.
//
// Files live in the user folder: "online_levels.xml" and the news files in "data/", the online
// levels' copies "%i_%i.dat" and "%i_%i.jpg", the news images and the scratch file of a download
// under validation in "cache/". Every file is written whole through replaceUserFile.
//
// Main thread only.
class OnlineContent {
public:
    static constexpr int newsFeedCount = 4;
    static constexpr int32_t firstOnlinePack = 4;
    static constexpr int32_t lastOfflineLevelId = 999999;

    // The store of the program, built on first use; the first use also installs what the level
    // database, the world and the save ask of it.
    static OnlineContent& instance();

    // A store with the values of a fresh start (tests make their own).
    OnlineContent();
    ~OnlineContent();
    OnlineContent(const OnlineContent&) = delete;
    OnlineContent& operator=(const OnlineContent&) = delete;

    // The level database's online list, the world's next online level and frame-rate statistics,
    // and the save's write of the community progress, all served by this store.
    void installServices();

    // Reads the local files once and starts the loader; a second call does nothing.
    void load();
    bool isLoaded() const { return m_loaded; }

    OnlineSession& session() { return *m_session; }
    const OnlineSession& session() const { return *m_session; }
    OnlineLoader& loader() { return *m_loader; }
    CommunityProgress& communityProgress() { return m_progress; }
    const CommunityProgress& communityProgress() const { return m_progress; }
    CommunitySearchConfig& searchConfig() { return m_searchConfig; }
    // The social networks' services, made by load.
    SocialServices& social() { return m_social; }

    // The level the screens work on and its downloaded file.
    OnlineLevel& currentLevel() { return m_session->currentLevel; }
    const OnlineLevel& currentLevel() const { return m_session->currentLevel; }
    // Takes a copy of the buffer's bytes and read position.
    void setLevelData(const ByteBuffer& bytes) { m_session->levelData = bytes; }
    const ByteBuffer& levelData() const { return m_session->levelData; }

    // Short ids of community levels the loading scene downloads and opens next.
    void addPendingShortId(const std::string& shortId);
    void removePendingShortId(const std::string& shortId);
    // Empties the chosen short ids (a feed's page opens, a result screen closes).
    void clearChosenLevels() { pendingShortIds.clear(); }
    std::vector<std::string> pendingShortIds;
    bool hasQueuedLevels() const { return !pendingShortIds.empty(); }

    // Values other screens park here; the store itself never changes them.
    uint8_t waitForStartupDownloads = 0;
    GameMode feedTab = GameMode::SinglePlayer;
    uint8_t ratingChosen = 0;
    std::array<float, 2> chosenRatings{0.0f, 0.0f};
    // Filled by the world while a downloaded level is played.
    FrameRateStatistics frameRateStatistics;

    // The online level list.
    //
    // Reads "online_levels.xml" from the data folder in place of the list held (none when it is
    // missing or not well formed), then removes the copies of outdated level versions.
    void loadOnlineLevels();
    // Parses the text as the list held; false, with no list, when it is not well formed.
    bool parseOnlineLevels(std::string text);
    void clearOnlineLevels() { m_onlineLevels.clear(); }
    const XmlNode* onlineLevelsRoot() const;
    bool onlineLevelsLoaded() const { return onlineLevelsRoot() != nullptr; }
    // Removes from the cache folder the copies of every listed online level whose version number is
    // below the listed one.
    void removeOutdatedOnlineLevelFiles();
    // Levels of every time of day of every pack of the three lists.
    int32_t onlineLevelCount() const;
    // Mode 0 single player, 2 co-op, any other multiplayer: the list exists and holds a pack.
    bool hasOnlineLevels(GameMode mode) const;
    // Appends the usable levels of the pack's "dawn" (records owned by the caller, each with the game
    // mode of the list).
    void onlineLevelsOfPack(std::vector<std::unique_ptr<OnlineLevel>>& out, int32_t packId,
                            GameMode mode) const;
    bool isOnlineLevel(int32_t levelId, GameMode mode) const;
    // Fills the record of the multiplayer list's level with that id; false when none is found or the
    // record is not usable.
    bool fillOnlineMpLevel(OnlineLevel& out, int32_t levelId) const;
    // The featured level of single player (mode 0) or multiplayer (any other mode): the last level of
    // pack 4's "dawn" in that mode's list; false when there is none or it is not usable.
    bool featuredLevel(OnlineLevel& out, GameMode mode) const;
    // The first level after the current one in the pack's "dawn" that is not completed, searching on
    // from the start up to the current one.
    bool nextUncompletedOnlineLevel(int32_t levelId, OnlineLevel& out, int32_t packId, bool coop) const;
    // The first level after the current one whose id is larger.
    bool nextOnlineLevel(int32_t levelId, OnlineLevel& out, int32_t packId, bool coop) const;
    // The level's name into the world's level container (none without a world); false when the
    // level is not listed.
    bool applyOnlineLevelName(World* world, GameMode mode, int32_t levelId, int32_t packId) const;
    // The level's three missions into the world's level info, when all six values are there.
    bool applyOnlineLevelMissions(World* world, int32_t levelId, int32_t packId) const;
    // Marks the online packs that hold unplayed levels as new.
    void markNewOnlinePacks();
    // Records of the game's own levels of a mode list (owned by the caller).
    void officialSpLevels(std::vector<std::unique_ptr<OnlineLevel>>& out) const;
    void officialCoopLevels(std::vector<std::unique_ptr<OnlineLevel>>& out) const;
    void officialMpLevels(std::vector<std::unique_ptr<OnlineLevel>>& out) const;
    // Whether a record made from the list is one the game may download: an online id and both
    // addresses over https.
    static bool isUsableOnlineLevel(const OnlineLevel& level);
    // An address over https with a host part.
    static bool isHttpsUrl(const std::string& url);

    // The news feeds: 0 level world, 1 editor, 2 main menu, 3 pause.
    //
    // The feed's news file ("lw_news.xml", ...) and the image file of one of its items.
    static const char* newsFileName(int feed);
    static std::string newsImageFileName(int feed, int32_t itemId);
    // Reads the feed's news file, removes the images of older items and asks for the first item's
    // image (called by the loader once the feed settled).
    void loadNews(int feed);
    // Parses the text as the feed's document; false, with no document, when it is not well formed.
    bool parseNews(int feed, std::string text);
    int32_t newsItemId(int feed, const std::string& platform) const;
    bool hasNewsForPlatform(int feed, const std::string& platform) const;
    bool isNewsUnlocked(int feed, const std::string& platform) const;
    bool isNewsSeen(int32_t itemId, int feed) const;
    void markNewsSeen(int feed, int32_t itemId);
    std::string newsLink(int feed, const std::string& platform) const;
    std::string newsFeedFilter(int feed, const std::string& platform) const;
    std::string newsFeedName(int feed, const std::string& platform) const;
    std::string newsImageFile(int feed, const std::string& platform) const;
    bool isNewsImageReady(int feed) const;
    // The one item a news popup shows: the first item for the platform with an id of 0 or more, its
    // link, feed filter, feed name and image file together (id -1 and empty texts when none).
    struct NewsItem {
        int32_t id = -1;
        std::string link;
        std::string feedFilter;
        std::string feedName;
        std::string imageFile;
    };
    NewsItem newsItem(int feed, const std::string& platform) const;
    bool hasPromo() const;
    std::string promoLink() const;

    // Process-wide: set when an accepted online list changed the number of levels; the main menu
    // reads and clears it.
    static inline bool newOnlineLevelsFlag = false;

    // The save this store reads progress from and marks new packs in; the program's own unless set.
    void setSaveManager(SaveManager* save) { m_save = save; }
    SaveManager& save() const;
    // Stages of a single-player pack the player has unlocked; the save's progress rules unless set.
    std::function<int32_t(int32_t packId)> unlockedStages;

private:
    // An XML document together with the text it was parsed from, which it points into.
    struct Document {
        rapidxml::xml_document<char> xml;
        std::string text;
        const XmlNode* root() const;
        bool parse(std::string bytes);
        void clear();
    };

    // The plain names of the files in the cache folder.
    static std::vector<std::string> cacheFileNames();
    // A number as "%i" writes one that is not negative; false for anything else.
    static bool parseFileNumber(std::string_view text, int32_t& out);

    const XmlNode* findPack(GameMode mode, int32_t packId) const;
    // The record of a listed level, carrying the game mode of the list it was found in.
    bool fillFromElement(OnlineLevel& out, const XmlNode* level, int32_t packId, GameMode gameMode) const;
    bool isCompletedInSave(int32_t levelId) const;
    void officialLevels(const char* list, GameMode gameMode,
                        std::vector<std::unique_ptr<OnlineLevel>>& out) const;
    const XmlNode* newsRoot(int feed) const;
    // The matching items in document order.
    std::vector<const XmlNode*> matchingNewsItems(int feed, const std::string& platform) const;
    std::string lastMatchingText(int feed, const std::string& platform, const char* attribute) const;

    std::unique_ptr<OnlineSession> m_session;
    bool m_loaded = false;
    CommunityProgress m_progress;
    CommunitySearchConfig m_searchConfig;
    SocialServices m_social;
    Document m_onlineLevels;
    std::array<Document, newsFeedCount> m_news;
    std::unique_ptr<OnlineLoader> m_loader;
    SaveManager* m_save = nullptr;
};
