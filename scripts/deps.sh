#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; skips what is present.
set -euo pipefail
want=(build-essential cmake ninja-build qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libgl-dev sqlite3
      zlib1g-dev pkgconf libgstreamer1.0-dev
      gstreamer1.0-plugins-base gstreamer1.0-plugins-good vorbis-tools lame qt6-translations-l10n)
if [ "${1:-}" = "--tests" ]; then
  want+=(sox xvfb poppler-utils fonts-dejavu-core clang-14 libclang-rt-14-dev python3 python3-mutagen python3-eyed3 libtag1-dev pkgconf e2fsprogs
         opus-tools flac desktop-file-utils ffmpeg x11-utils pulseaudio pulseaudio-utils)
fi
if [ "${1:-}" = "--bench" ]; then
  want+=(sox libtag1-dev python3-mutagen python3-eyed3)
fi
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
  # env carries DEBIAN_FRONTEND through sudo, which would otherwise drop it.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
