#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are not installed yet,
# and nothing else: those of the groups named ("build", "test", "windows"), or of
# every group when none is named. Needs root (or sudo) only when something is missing.
#   scripts/install_packages.sh build        # what building and running binario needs
#   scripts/install_packages.sh build test   # and what the tests need
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$here/packages.txt"

known=$(sed -n 's/^\[\([a-z]*\)\][[:space:]]*$/\1/p' "$list")
for g in "$@"; do
  grep -qx "$g" <<<"$known" || { echo "install_packages.sh: no group '$g' in packages.txt (groups: $(echo $known))" >&2; exit 64; }
done

wanted() {  # whether group $1 is asked for
  [ $# -gt 0 ] && [ ${#groups[@]} -eq 0 ] && return 0
  local g; for g in "${groups[@]}"; do [ "$g" = "$1" ] && return 0; done; return 1
}
groups=("$@")

missing=()
group=""
while read -r p; do
  p="${p%%#*}"; p="${p//[[:space:]]/}"
  [ -n "$p" ] || continue
  if [[ "$p" =~ ^\[([a-z]+)\]$ ]]; then group="${BASH_REMATCH[1]}"; continue; fi
  wanted "$group" || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done < "$list"

[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
