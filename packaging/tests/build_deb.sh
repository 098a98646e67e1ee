#!/usr/bin/env bash
# Builds the Debian package afresh into <folder>, the way a packager would.
# usage: build_deb.sh <build folder> <output folder>
set -euo pipefail
rm -rf "$2"
mkdir -p "$2"
cpack -G DEB --config "$1/CPackConfig.cmake" -B "$2"
