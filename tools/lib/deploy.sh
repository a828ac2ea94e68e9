# shellcheck shell=bash
# Library of tools/demo and tools/bench (sourced), and of tools/lib/demo-trees.sh (for the
# error server's address): a fresh private Wine prefix with the deliverables as they ship
# and the reference engines (which stand in for the product's engines) installed and
# registered as on a machine with the product; the product's version and identifiers as
# the build has them; tools/error-server on a fixed loopback address. Only definitions:
# sourcing it twice does no harm.
# shellcheck disable=SC2034  # the scripts that source it use its variables

deploy_root=$(cd "${BASH_SOURCE[0]%/*}/../.." && pwd)

install_folder='C:\Program Files (x86)\Corvane Limited\Vantrel'
helper_objects_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper Objects'
regsvr32_32='C:\windows\syswow64\regsvr32.exe'
error_server_address=127.0.0.99
error_server_port=80

# A heading in the scripts' output.
step() { printf '\n=== %s\n' "$*"; }

# deploy_read_product: the product's version and identifiers (VANTREL_VERSION,
# VANTREL_ADDON_CLASS_ID, VANTREL_REGISTRY_KEY_PATH, VANTREL_OPTION_KEY_PATH), which
# configuring the win64 tree writes, and the registry keys named after them.
deploy_read_product() {
  # shellcheck source=cmake/product.sh.in
  . "$deploy_root/out/win64/product.sh"
  machine_key="HKLM\\$VANTREL_REGISTRY_KEY_PATH"
  user_key="HKCU\\$VANTREL_OPTION_KEY_PATH"
  addon_class_key="HKCR\\CLSID\\$VANTREL_ADDON_CLASS_ID"
  run_key="HKLM\\$VANTREL_RUN_KEY_PATH"
  installer_file="Vantrel-$VANTREL_VERSION.msi"
}

# deploy_fresh_prefix <state folder>: a new private prefix in the folder (tools/lib/wine.sh's
# VANTREL_WINE_STATE) in place of any earlier one, with its display and wineserver
# started, and wine64 to run programs in it; install_unix is the install folder's Unix
# path in it.
deploy_fresh_prefix() {
  export VANTREL_WINE_STATE=$1
  # shellcheck source=tools/lib/wine.sh
  . "$deploy_root/tools/lib/wine.sh"
  wine_session_stop
  rm -rf "$WINEPREFIX"
  wine_session_start
  install_unix="$WINEPREFIX/drive_c/Program Files (x86)/Corvane Limited/Vantrel"
}

# Ends the error server, if one runs, and the prefix's wineserver and display.
deploy_session_end() {
  error_server_stop
  wine_session_stop
}

# deploy_copy_deliverables <folder>: tablinx.dll and enrolix.exe as they ship, copied into
# the folder from shipped/ beside each target file, where the build strips them once and
# files their full images in the symbol store (cmake/SymbolStore.cmake). Stripping again
# would give them a stamp that no image in the store carries.
deploy_copy_deliverables() {
  cp "$deploy_root/out/win64/Win/BrowserHelperObject/shipped/tablinx.dll" \
     "$deploy_root/out/win32/Win/ie_plugin/enrolix/shipped/enrolix.exe" "$1/"
}

# deploy_copy_engines <folder>: the reference engines of both architectures (shipped like
# the deliverables), which stand in for the product's engines, into the folder.
deploy_copy_engines() {
  cp "$deploy_root/out/win64/standins/engine/current/shipped/VantrelProx64.dll" \
     "$deploy_root/out/win32/standins/engine/current/shipped/VantrelPro.dll" "$1/"
}

# deploy_install: the deliverables as they ship and the reference engines into the install
# folder, by hand (tools/bench; tools/demo installs with the installer).
deploy_install() {
  mkdir -p "$install_unix"
  deploy_copy_deliverables "$install_unix"
  deploy_copy_engines "$install_unix"
}

# register / register32 <arguments...>: Wine's 64-bit or 32-bit regsvr32, silent, with
# the arguments; prints the exit code, and fails unless it is 0.
register() { run_regsvr32 regsvr32 "regsvr32" "$@"; }
register32() { run_regsvr32 "$regsvr32_32" "regsvr32 (32-bit)" "$@"; }

# run_regsvr32 <program> <its name in the output> <arguments...>
run_regsvr32() {
  local program=$1 name=$2 status=0
  shift 2
  wine64 "$program" /s "$@" || status=$?
  echo "$name /s $* -> exit code $status"
  [ "$status" -eq 0 ]
}

# deploy_register_engines <Windows folder>: the engines in the folder with the regsvr32 of
# their architecture.
deploy_register_engines() {
  register "$1\\VantrelProx64.dll"
  register32 "$1\\VantrelPro.dll"
}

# deploy_register: the installed engines, then the add-on.
deploy_register() {
  deploy_register_engines "$install_folder"
  register "$install_folder\\tablinx.dll"
}

# deploy_msi <msiexec option: /i or /x> <package, a Unix path>: Wine's msiexec without its
# interface, with a verbose log beside the prefix (msiexec-install.log or
# msiexec-uninstall.log in VANTREL_WINE_STATE); prints the exit code, and fails unless it
# is 0, after the log's last lines.
deploy_msi() {
  local status=0 log
  log="$VANTREL_WINE_STATE/msiexec-$([ "$1" = /x ] && echo uninstall || echo install).log"
  rm -f "$log"
  wine64 msiexec "$1" "Z:${2//\//\\}" /qn /l*v "Z:${log//\//\\}" || status=$?
  echo "msiexec $1 ${2##*/} /qn /l*v ${log#"$deploy_root/"} -> exit code $status"
  if [ "$status" -ne 0 ]; then
    echo "the last lines of its log:"
    tail -n 40 "$log" 2>/dev/null | tr -d '\r' | sed 's/^/  /'
  fi
  [ "$status" -eq 0 ]
}

# deploy_show_signers <Windows paths...>: who signed each file, as WinVerifyTrust sees it
# (out/win64/standins/hosts/signature_check.exe). With the project's test certificate, the
# prefix first trusts its CA, as no other machine does. Fails unless every file is trusted.
deploy_show_signers() {
  local trust=()
  # shellcheck source=cmake/signing.sh.in
  . "$deploy_root/out/win64/signing.sh"
  if [ -z "$VANTREL_SIGNING_PKCS12" ]; then
    trust=(--trust "Z:${deploy_root//\//\\}\\out\\test-signing\\ca.cer")
  fi
  wine64 "$deploy_root/out/win64/standins/hosts/signature_check.exe" "${trust[@]}" "$@" | tr -d '\r'
}

# deploy_helper_command: the command that the helper's Run entry holds, as helper_command
# (the program and its arguments); fails when there is no entry.
deploy_helper_command() {
  local entry
  entry=$(wine64 reg query "$run_key" /v "$VANTREL_RUN_VALUE_NAME" 2>/dev/null | tr -d '\r' |
          sed -n "s/^ *$VANTREL_RUN_VALUE_NAME *REG_SZ *//p")
  [ -n "$entry" ] || return 1
  if [[ $entry == '"'* ]]; then
    entry=${entry#\"}
    helper_command=("${entry%%\"*}")
    entry=${entry#*\"}
  else
    helper_command=("${entry%% *}")
    entry=${entry#"${helper_command[0]}"}
  fi
  read -r -a arguments <<<"$entry"
  helper_command+=("${arguments[@]}")
}

# deploy_product_traces: prints what of the product the prefix holds: the install folder
# (where the reference engines, which are not the product's, may lie beside it), the
# add-on's class and Browser Helper Object keys, the helper's Run entry and the installed
# programs' entries naming the product. Fails when any of them, or tablinx.dll or
# enrolix.exe, is there.
deploy_product_traces() {
  local found=false listing name
  echo "files in $install_folder:"
  if [ -d "$install_unix" ]; then
    find "$install_unix" -mindepth 1 -printf '  %M %10s %f\n'
    for name in tablinx.dll enrolix.exe; do
      [ ! -e "$install_unix/$name" ] || found=true
    done
  else
    echo "  (no such folder)"
  fi
  for key in "$addon_class_key" "$helper_objects_key\\$VANTREL_ADDON_CLASS_ID"; do
    echo "$key:"
    if listing=$(wine64 reg query "$key" /s 2>/dev/null); then
      printf '%s\n' "$listing" | tr -d '\r' | sed '/^$/d; s/^/  /'
      found=true
    else
      echo "  (no such key)"
    fi
  done
  echo "$run_key, value $VANTREL_RUN_VALUE_NAME:"
  if listing=$(wine64 reg query "$run_key" /v "$VANTREL_RUN_VALUE_NAME" 2>/dev/null); then
    printf '%s\n' "$listing" | tr -d '\r' | sed '/^$/d; /^HKEY/d; s/^/  /'
    found=true
  else
    echo "  (no such value)"
  fi
  echo "installed programs named $VANTREL_PRODUCT_NAME:"
  # Wine's reg has no search (/f): each entry's key, then its DisplayName when it is ours.
  listing=$(wine64 reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
            awk -v name="$VANTREL_PRODUCT_NAME" '/^HKEY/ { key = $0 }
              $1 == "DisplayName" && substr($0, index($0, "REG_SZ") + 10) == name { print key; print }')
  if [ -n "$listing" ]; then
    printf '%s\n' "$listing" | sed 's/^/  /'
    found=true
  else
    echo "  (none)"
  fi
  ! $found
}

# record_machine_version / record_user_version: the product version as the machine's
# installation (in the 32-bit view) and the user's registration record it; the
# registration helper compares the two.
record_machine_version() {
  wine64 reg add "$machine_key" /v IERegVersion /t REG_SZ /d "$VANTREL_VERSION" /f /reg:32 >/dev/null
}

record_user_version() {
  wine64 reg add "$user_key" /v IERegVersion /t REG_SZ /d "$VANTREL_VERSION" /f >/dev/null
}

# error_server_start <store folder> <output file> [error-server options...]: starts
# tools/error-server on error_server_address and error_server_port ("auto" and 0 leave
# the choice to the server, which names its address in the output's "listening on" line)
# and waits until it listens; its process id is in error_server_pid. Fails when it does
# not start.
error_server_start() {
  local store=$1 output=$2
  shift 2
  "$deploy_root/tools/error-server" --address "$error_server_address" --port "$error_server_port" --store "$store" \
    "$@" >"$output" 2>&1 &
  error_server_pid=$!
  for _ in $(seq 100); do
    grep -q '^listening on' "$output" && return 0
    kill -0 "$error_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$output" >&2
  echo "tools/error-server did not start on $error_server_address:$error_server_port" >&2
  return 1
}

error_server_stop() {
  [ -n "${error_server_pid:-}" ] || return 0
  kill "$error_server_pid" 2>/dev/null || true
  wait "$error_server_pid" 2>/dev/null || true
  error_server_pid=
}
