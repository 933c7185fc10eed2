#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entry and the metainfo pass the desktop's validators, and agree
# with each other and with the build: one id, and the newest release is the
# project's version.
#   validate_test.sh SOURCE_DIR ID VERSION
# shellcheck source=tests/desktop/common.sh
source "$(dirname "$0")/common.sh"
source_dir=$1 id=$2 version=$3
entry="$source_dir/desktop/$id.desktop"
metainfo="$source_dir/desktop/$id.metainfo.xml"

desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"

key() { sed -n "s/^$1=//p" "$entry"; }
[[ $(key Icon) == "$id" ]] || fail "Icon=$(key Icon), not $id"
[[ $(key Exec) == belvora && $(key TryExec) == belvora ]] || fail "the entry does not start belvora"
grep -q "^Categories=Office;" "$entry" || fail "the entry is not in Office"
grep -q "^Name\[sr@latin\]=" "$entry" || fail "no Serbian name"
grep -q "^Comment\[sr@latin\]=" "$entry" || fail "no Serbian comment"

[[ $(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo") == "$id" ]] || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $id.desktop"
newest=$(sed -n 's:.*<release version="\([^"]*\)".*:\1:p' "$metainfo" | head -n 1)
[[ $newest == "$version" ]] || fail "the newest release in the metainfo is $newest, the project's version $version"
echo "validated: $entry, $metainfo"
