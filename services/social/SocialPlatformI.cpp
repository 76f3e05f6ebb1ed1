/*
 * Sets the globals' values before launch: no platform and kind 0.
 */
#include "services/social/SocialPlatformI.h"

SocialPlatformI* theSocialPlatform = nullptr;
int32_t platformKind = 0;
