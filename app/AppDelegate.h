#pragma once

#include "engine/core/runtime/Application.h"
#include "services/social/AchievementsListener.h"

#include <string>

class World;

// The game's application object. Its launch, run once before the first frame, sets the engine up
// for the game (search paths, resolution folder, design size, frame interval), loads the definition
// files and the localisation, checks the layout documents the main menu is built from, creates the
// HTTP client over the services of services.ini, chooses the language and runs the splash.
// Minimising or leaving the window, and coming back to it, ask a running level to pause.
class AppDelegate : public engine::Application, public AchievementsListener {
public:
    // Releases what the launch set up: the HTTP client (after its running transfers have stopped)
    // and the game data with its sound.
    ~AppDelegate() override;

    // The run loop, and then the rest of the director's shut-down: however the loop ended, the
    // director has been purged and has ended the view, once, when this returns. 1 when the launch
    // failed (a required data file is missing or damaged).
    int run() override;
    // False, after one error box naming the file, when a required definition file, the texts or a
    // layout document of the main menu cannot be loaded: the game does not run on half its data.
    bool onLaunchFinished() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    // Suspend and resume the frame loop and the sound; the window of this platform does not call
    // them.
    void onPause() override;
    void onResume() override;

    // The achievement's banner, once the launch has finished; before that nothing shows.
    void onAchievementUnlocked(const std::string& name) override;
    // The store platform keeps no texts of its own and resynchronises when its statistics arrive.
    void resyncAchievements() override {}
    void sendAchievementTexts(const std::string&) override {}

private:
    bool m_launchFailed = false;
};

// The seven resource search paths of the launch, in order.
const char* const* launchSearchPaths(size_t& count);

// Asks the running level to pause, when a scene playing one runs and the level may pause now.
void pauseRunningGame();
// The rules for one world: nothing while the mission brief (tag 18), a blocking menu (tags 4, 17,
// 23), the result screen (5) or the skip-checkpoint popup (22) is a child of its scene, nor in the
// states 7, 8, 10 to 15; otherwise the world's next update opens the pause. True when requested.
bool pauseWorldIfAllowed(World& world);
