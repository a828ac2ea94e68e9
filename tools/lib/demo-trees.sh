# shellcheck shell=bash
# Sourced by tools/demo and tools/error-dialog-pictures: the demo's own build trees of the
# programs that send error reports, configured with the address of the local error server
# that tools/deploy-lib starts (tools/error-server on a fixed loopback address) instead of
# the maker's. The normal trees (out/win64, out/win32) and the deliverables in out/dist
# keep the address they ship with.

crash_builds_root=$(cd "${BASH_SOURCE[0]%/*}/.." && pwd)
# shellcheck source=tools/deploy-lib
. "$crash_builds_root/tools/deploy-lib"
crash_server_url="http://$error_server_address/errorreport/upload"
crash_tree_64=out/demo/build-win64  # both below the project's root
crash_tree_32=out/demo/build-win32

# crash_demo_build <preset> <targets...>: configures the preset's crash tree (tests off:
# nothing of them is needed there) and builds the targets in it.
crash_demo_build() {
  local preset=$1 tree
  shift
  tree=$crash_tree_64
  [ "$preset" = win32 ] && tree=$crash_tree_32
  (cd "$crash_builds_root" &&
    cmake --preset "$preset" -B "$tree" -DBUILD_TESTING=OFF -DVANTREL_ERROR_SERVER_URL="$crash_server_url" >/dev/null &&
    cmake --build "$tree" --target "$@")
}
