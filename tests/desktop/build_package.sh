#!/usr/bin/env bash
# Builds the Debian package the way a packager does: a Release build of the saver alone
# (no tests, no benchmarks) and `cpack -G DEB` in it, configured for /usr, where the package
# installs, so the saver's own library folder is the one it was built to look in.
# Usage: build_package.sh SOURCE_DIR BUILD_DIR [JOBS]
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$1/scripts/lib.sh"
build_dir=$2
build_tree -j "${3:-1}" "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSAVER_TESTS=OFF -DSAVER_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/*.deb
