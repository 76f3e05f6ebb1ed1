#pragma once

#include "engine/core/base/TimeOfDay.h"

#include <cstdint>
#include <string>
#include <vector>

// The process-wide values that the program's start sets and the rest of the game reads.

// False until the launch has finished; banners are shown only while it is true.
extern bool launchFinished;
// 2 on the desktop: allows the double-resolution asset folder.
extern int32_t platformResolutionClass;
// 1 at entry, then the configuration's bloom switch (0 or 1).
extern int32_t bloomEnabled;
// The asset resolution kind chosen at launch (StartRules.h), 0 before.
extern int32_t resolutionKind;
// Frame width / frame height at launch.
extern float screenAspect;
// Design points above 640 on frames narrower than 16:9; 0 otherwise.
extern float extraDesignHeight;
// The sound was released by a pause and has to be made again on resuming, with the ambience that
// was playing (its time of day, None for none, and its variant).
extern bool soundSuspended;
extern TimeOfDay suspendedAmbienceTime;
extern bool suspendedAmbienceVariant;

// What the start reads of the player's save. The save manager installs its own; until one is
// installed the start sees a player who has seen the intro, chose no language and has no progress.
class StartSave {
public:
    virtual ~StartSave() = default;
    virtual bool introSeen() const { return true; }
    // The saved language index; 255 when none was chosen.
    virtual int32_t language() const { return 255; }
    virtual int32_t lastPack() const { return 0; }
    virtual TimeOfDay lastTimeOfDay() const { return TimeOfDay::Dawn; }
    virtual bool isPackNew(int32_t /*pack*/) const { return false; }
    virtual int32_t completedLevelsInPack(int32_t /*pack*/) const { return 0; }
    virtual int32_t unlockedStages(int32_t /*pack*/) const { return 0; }
    // Starts the synchronisation with the cloud copy.
    virtual void startCloudSync(bool /*force*/) {}
};
StartSave& startSave();
// Installs the save the start reads (null: the built-in one above). The caller keeps it alive.
void setStartSave(StartSave* save);

// How long the steps of the start took, in the order they ran: the entry's steps up to the first
// splash frame, then the preload's. Each step is recorded once per run of it.
struct StartupStep {
    std::string name;
    double milliseconds = 0.0;
};
std::vector<StartupStep>& startupSteps();
// Records a step; while printing is on, also writes it to the standard error as "<name>: <ms> ms".
void recordStartupStep(const char* name, double milliseconds);
// Whether recorded steps are printed (the program turns it on when QUILLOW_STARTUP_STEPS is set).
void setStartupStepPrinting(bool on);
// Milliseconds of the monotonic clock (an arbitrary origin).
double startupClockMilliseconds();
// Whether the program ends once its first frame is shown, for timing its start as a whole process
// (QUILLOW_STARTUP_STEPS=first-frame).
extern bool startupEndsAfterFirstFrame;
// When the program's entry began, on that clock; 0 when no entry ran (tests of parts of the start).
extern double startupEntryTime;
// Times what runs while it lives and records it under the name.
class StartupStepTimer {
public:
    explicit StartupStepTimer(const char* name) : m_name(name), m_start(startupClockMilliseconds()) {}
    ~StartupStepTimer() { recordStartupStep(m_name, startupClockMilliseconds() - m_start); }
    StartupStepTimer(const StartupStepTimer&) = delete;
    StartupStepTimer& operator=(const StartupStepTimer&) = delete;

private:
    const char* m_name;
    double m_start;
};

// For tests: every value above back to its start value, the built-in save, no recorded steps.
void resetStartState();
