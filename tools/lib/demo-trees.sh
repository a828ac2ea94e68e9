# shellcheck shell=bash
# Library of tools/demo and tools/error-dialog-pictures (sourced; it sources
# tools/lib/deploy.sh): the demo's own build trees of the programs that send error
# reports, configured with the address of the local error server that tools/lib/deploy.sh
# starts (tools/error-server on a fixed loopback address) instead of the maker's. The
# normal trees (out/win64, out/win32) and the deliverables in out/dist keep the address
# they ship with.

crash_builds_root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)
# shellcheck source=tools/lib/deploy.sh
. "$crash_builds_root/tools/lib/deploy.sh"
crash_server_url="http://$error_server_address/errorreport/upload"
crash_tree_64=out/demo/build-win64  # both below the project's root
crash_tree_32=out/demo/build-win32

# crash_demo_build <preset> <targets...>: configures the preset's crash tree (tests and
# stand-ins off: nothing of them is needed there) and builds the targets in it.
crash_demo_build() {
  local preset=$1 tree
  shift
  tree=$crash_tree_64
  [ "$preset" = win32 ] && tree=$crash_tree_32
  (cd "$crash_builds_root" &&
    cmake --preset "$preset" -B "$tree" -DBUILD_TESTING=OFF -DVANTREL_BUILD_STANDINS=OFF -DVANTREL_ERROR_SERVER_URL="$crash_server_url" >/dev/null &&
    cmake --build "$tree" --target "$@")
}
