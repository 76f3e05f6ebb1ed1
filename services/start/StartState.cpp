/*
 * Holds the start's process-wide values, the save it reads and the list of timed steps. startSave
 * hands out the installed save or a built-in one, and a StartupStepTimer reports to
 * recordStartupStep when it is destroyed. resetStartState names each variable again, so a new one
 * has to be added there as well.
 */
#include "services/start/StartState.h"

#include <chrono>
#include <cstdio>

bool launchFinished = false;
int32_t platformResolutionClass = 0;
int32_t bloomEnabled = 0;
int32_t resolutionKind = 0;
float screenAspect = 0.0f;
float extraDesignHeight = 0.0f;
bool soundSuspended = false;
TimeOfDay suspendedAmbienceTime = TimeOfDay::None;
bool suspendedAmbienceVariant = false;
double startupEntryTime = 0.0;
bool startupEndsAfterFirstFrame = false;

namespace {
StartSave* installedSave = nullptr;
bool printsStartupSteps = false;
} // namespace

StartSave& startSave() {
    static StartSave builtIn;
    return installedSave ? *installedSave : builtIn;
}

void setStartSave(StartSave* save) {
    installedSave = save;
}

std::vector<StartupStep>& startupSteps() {
    // Made on first use, so a step can be recorded even during static initialisation.
    static std::vector<StartupStep> steps;
    return steps;
}

void recordStartupStep(const char* name, double milliseconds) {
    startupSteps().push_back({name, milliseconds});
    if (printsStartupSteps) {
        std::fprintf(stderr, "%s: %.1f ms\n", name, milliseconds);
    }
}

void setStartupStepPrinting(bool on) {
    printsStartupSteps = on;
}

double startupClockMilliseconds() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so the difference of two
    // readings is a true duration.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void resetStartState() {
    launchFinished = false;
    platformResolutionClass = 0;
    bloomEnabled = 0;
    resolutionKind = 0;
    screenAspect = 0.0f;
    extraDesignHeight = 0.0f;
    soundSuspended = false;
    suspendedAmbienceTime = TimeOfDay::None;
    suspendedAmbienceVariant = false;
    installedSave = nullptr;
    startupEntryTime = 0.0;
    startupEndsAfterFirstFrame = false;
    startupSteps().clear();
    printsStartupSteps = false;
}
