#include "play/screens/LayoutPreload.h"

#include "ui/reader/LayoutFileCache.h"

namespace {

// Three names come twice (the second finds the first's bytes), and one comes without its extension.
constexpr const char* kLayoutFiles[] = {
    "back-icon.ccbi",
    "menu-mp-pause.ccbi",
    "continue-icon.ccbi",
    "continue-game.ccbi",
    "dont-show-this-again.ccbi",
    "exit-icon.ccbi",
    "levellist-title.ccbi",
    "levelpack.ccbi",
    "loading-popup.ccbi",
    "menu-achievements-small.ccbi",
    "menu-achievements.ccbi",
    "menu-language.ccbi",
    "menu-leaderboards.ccbi",
    "menu-levelpack-monitor.ccbi",
    "menu-main-stats.ccbi",
    "menu-mission-brief.ccbi",
    "menu-mp-pause.ccbi",
    "menu-mp-result.ccbi",
    "menu-mp-result.ccbi",
    "menu-options.ccbi",
    "menu-options-pause.ccbi",
    "menu-options-pause.ccbi",
    "menu-pause-rerun.ccbi",
    "menu-pause-story.ccbi",
    "menu-popup.ccbi",
    "menu-popup-skip-checkpoint.ccbi",
    "menu-social-everyplay.ccbi",
    "menu-social-follow-guide",
    "menu-social-follow.ccbi",
    "menu-social-gc.ccbi",
    "menu-social-gc-3.ccbi",
    "menu-social-guide.ccbi",
    "menu-social-icons.ccbi",
    "menu-social-rate.ccbi",
    "menu-social-title.ccbi",
    "menu-sp-result.ccbi",
    "menu-stats.ccbi",
    "menu-title.ccbi",
    "next-level-icon.ccbi",
    "next-round-icon.ccbi",
    "options-icon.ccbi",
    "play-again-icon.ccbi",
    "pc-controller-anim.ccbi",
    "restart-checkpoint-icon.ccbi",
    "restart-checkpoint-info.ccbi",
    "restart-level-icon.ccbi",
    "resume-icon.ccbi",
    "share-icon.ccbi",
    "skip-checkpoint.ccbi",
    "social-icon.ccbi",
    "sp-level-monitor.ccbi",
    "story-extra-separator.ccbi",
    "thumb-fb.ccbi",
    "total-clones-monitor.ccbi",
    "total-clones-monitor-simple.ccbi",
    "main-menu-main.ccbi",
    "main-menu-editor.ccbi",
};
static_assert(sizeof(kLayoutFiles) / sizeof(kLayoutFiles[0]) == 57);

} // namespace

void preloadLayoutFiles() {
    for (const char* name : kLayoutFiles) {
        engine::ui::preloadLayoutFile(name);
    }
}
