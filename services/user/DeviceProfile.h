#pragma once

#include <cstdint>
#include <string>

// The block of device settings that tells content code how much the machine can do. On the
// desktop the launch sets the high performance class.
struct DeviceProfile {
    int32_t platformCode = 3;
    int32_t featureBits = 0;
    float resolutionScale = 1.0f;
    int32_t performanceClass = 3; // 0 poor, 1 medium, 2 high
    int32_t modeValue = 2;
    std::string firstText;
    std::string secondText;
    bool anisotropicFiltering = true;

    // The one profile, made with the defaults above on first use.
    static DeviceProfile& instance();
};

bool isPoorPerformanceDevice();
bool isMediumPerformanceDevice();
