#!/usr/bin/env bash
# Builds the Debian package and its -dbgsym with debhelper from the tracked
# files of a checkout as they stand (edits included), in a copy of its own so
# the checkout gets no build files; the .deb files land in <output folder>.
# SOURCE_DATE_EPOCH, when not set, is the time of the checkout's last commit:
# two builds of one commit then give the same bytes.
# usage: build_deb.sh <checkout> <output folder>
set -euo pipefail
source=$(realpath "$1")
out=$(realpath -m "$2")
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
tree="$out/vexa-zuzorev-$version"
rm -rf "$out"
mkdir -p "$tree"
git -C "$source" ls-files -z | (cd "$source" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) \
  | tar -xf - -C "$tree"
# The typefaces the executable embeds come from npm (npm ci); they are only read.
ln -s "$source/node_modules" "$tree/node_modules"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct)}
# The package dates its files no later than SOURCE_DATE_EPOCH, but keeps older
# times: a source file edited long ago and one just checked out would differ.
find "$tree" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
(cd "$tree" && dpkg-buildpackage -us -uc -b)
rm -rf "$tree"
