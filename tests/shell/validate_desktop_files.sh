#!/usr/bin/env bash
# The desktop entry and the metainfo as the desktop's own checkers see them.
# Usage: validate_desktop_files.sh DESKTOP_FILE METAINFO_FILE VERSION
set -euo pipefail
desktop=$1 metainfo=$2 version=$3

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || {
  echo "the metainfo does not carry version $version" >&2
  exit 1
}
grep -q '^MimeType=video/x-flv;$' "$desktop"
grep -q '^Categories=AudioVideo;Video;Player;$' "$desktop"
echo "valid"
