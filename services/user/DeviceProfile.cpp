/*
 * Shares one mutable profile, which both performance checks read afresh at every call.
 */
#include "services/user/DeviceProfile.h"

DeviceProfile& DeviceProfile::instance() {
    static DeviceProfile profile;
    return profile;
}

bool isPoorPerformanceDevice() {
    return DeviceProfile::instance().performanceClass == 0;
}

bool isMediumPerformanceDevice() {
    // The default class 3 matches neither check, so both answer false until it is set.
    return DeviceProfile::instance().performanceClass == 1;
}
