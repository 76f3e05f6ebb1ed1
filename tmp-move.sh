#!/usr/bin/env bash
# Moves the editor's core and the community's screens into libraries by concern, and the community's
# popups out of menus/common, with git mv; then rewrites every include of a moved header and puts the
# include blocks of the files it touched back in clang-format's order.
# Re-runnable on a fresh checkout: a move whose source is gone is skipped, and whatever is left in
# editor/core goes to editor/model and whatever is left in community/screens to community/scene.
# The hand edits (CMakeLists, scripts/check-layering, README, the community pages' host) come after.
set -euo pipefail
cd "$(dirname "$0")"

declare -a MOVES=() # "old/dir/File.ext new/dir"

# move DIR_FROM DIR_TO BASENAME...: every tracked file DIR_FROM/BASENAME.{h,cpp}
move() {
  local from=$1 to=$2
  shift 2
  for base in "$@"; do
    for ext in h cpp; do
      if git ls-files --error-unmatch "$from/$base.$ext" >/dev/null 2>&1; then
        MOVES+=("$from/$base.$ext $to")
      fi
    done
  done
}

# move_rest DIR_FROM DIR_TO: every tracked file left in DIR_FROM (its CMakeLists.txt too)
move_rest() {
  local from=$1 to=$2 file
  while IFS= read -r file; do
    [ -n "$file" ] && MOVES+=("$file $to")
  done < <(git ls-files "$from" | grep -v "^$from/.*/")
}

run_moves() {
  local entry file to
  for entry in "${MOVES[@]}"; do
    file=${entry% *}
    to=${entry#* }
    mkdir -p "$to"
    git mv "$file" "$to/"
  done
}

# The connection lines: the line node, the property lines and their registry.
move editor/core editor/lines Line EditorPropertyLine EditorPropertyLineRegistry
# The editor's popups that stand on their own: the warnings, the texts of the slot popups, the
# settings popup and the settings file it edits, the sub-menu host.
move editor/core editor/popups EditorWarningLayer EditorLowPerfWarningLayer EditorPopupText EditorSubMenuHost \
  EditorSettingsLayer EditorControlTouches EditorSettings
# The community's popups (news, report, share) and what they share.
move menus/common menus/community CommunityNames CommunityNewsLayer CommunityPageHost CommunityPopupServices \
  CommunityReportLevelLayer CommunityShareHost CommunityShareLevelLayer
# The community's feed pages (the list, a feed's levels, the search) and their cards and rules.
move community/screens community/feeds CommunityClonesNode CommunityFeedContentLayer CommunityFeedLayer \
  CommunityFeedMonitor CommunityFeedPages CommunityFeedRules CommunityLevelMonitor CommunityLevelRules \
  CommunitySearchLayer CommunityServices
# The creation hub and the editor level loader.
move community/screens community/hub CommunityEditorLayer CommunityEditorLevelList CommunityEditorLoadLayer
run_moves
MOVED=("${MOVES[@]}")

# The rest: the editing model (controller, undo, slots, storage, limits, rules, templates, scene) with
# the selection and its tools, and the community's scene.
MOVES=()
move_rest editor/core editor/model
move_rest community/screens community/scene
run_moves
MOVED+=("${MOVES[@]}")
rmdir editor/core community/screens 2>/dev/null || true

# Every include of a moved header, rewritten.
sed_script=$(mktemp)
trap 'rm -f "$sed_script"' EXIT
for entry in "${MOVED[@]}"; do
  file=${entry% *}
  to=${entry#* }
  case $file in *.h) ;; *) continue ;; esac
  printf 's|"%s"|"%s/%s"|g\n' "$file" "$to" "${file##*/}" >>"$sed_script"
done
changed=()
while IFS= read -r -d '' source; do
  if grep -qE '"(editor/core/|menus/common/Community|community/screens/)' "$source"; then
    sed -i -f "$sed_script" "$source"
    changed+=("$source")
  fi
done < <(git ls-files -z '*.cpp' '*.h')

# The include lines back in clang-format's order; no other line is touched (--lines limits it to
# the runs of include lines).
for source in "${changed[@]}"; do
  ranges=$(grep -n '^#include' "$source" | cut -d: -f1 |
    awk 'NR == 1 { s = $1; p = $1; next } $1 == p + 1 { p = $1; next }
         { printf "--lines=%d:%d ", s, p; s = $1; p = $1 } END { if (NR) printf "--lines=%d:%d", s, p }')
  # shellcheck disable=SC2086
  [ -z "$ranges" ] || clang-format-14 -i $ranges "$source"
done

echo "moved ${#MOVED[@]} files, rewrote the includes of ${#changed[@]} files"
# Anything still pointing at the old folders is a file this script does not know yet.
left=$(git ls-files editor/core community/screens 'menus/common/Community*' || true)
[ -z "$left" ] || { echo "left behind:" && echo "$left"; }
stale=$(git grep -nE '"(editor/core|community/screens)/|"menus/common/Community' -- '*.cpp' '*.h' || true)
[ -z "$stale" ] || { echo "includes of a folder that moved:" && echo "$stale"; }
