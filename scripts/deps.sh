#!/usr/bin/env bash
# Installs what building and testing the panel needs on Debian 12, when missing.
#   deps.sh [PACKAGE...]   also the packages a test stage needs (the Windows
#                          stage: g++-mingw-w64-x86-64 wine wine64)
# qt6-translations-l10n gives the build Qt's own texts in Portuguese, which the
# program carries inside it.
set -euo pipefail
packages=(build-essential cmake qt6-base-dev qt6-translations-l10n libsqlite3-dev libasound2-dev libgl-dev fonts-dejavu-core "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Faltam pacotes: ${missing[*]} (rode como root ou instale-os com apt-get)" >&2
    exit 1
  fi
  echo "Instalando: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
