#pragma once

// Hears, inside SocialPlatformI::syncCloud, that the cloud values of the cloud copy are ready.
class CloudSyncListener {
public:
    virtual ~CloudSyncListener() = default;
    virtual void onCloudDataReady() = 0;
};
