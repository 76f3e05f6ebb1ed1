/*
 * Keeps one lazily built configuration whose save only raises a counter.
 */
#include "app/config/DesktopConfig.h"

DesktopConfig* DesktopConfig::instance() {
    static DesktopConfig config;
    return &config;
}

void DesktopConfig::save() {
    ++m_saveCount;
}
