#!/usr/bin/env bash
# Signs one Windows executable in place (Authenticode, SHA-256) with
# osslsigncode; scripts/windows-build.sh runs it on the three programs and,
# through makensis (!finalize, !uninstfinalize), on the installer and on the
# uninstaller written inside it.
#   R2T6_SIGN_PFX        the certificate with its private key (PKCS#12, .pfx)
#   R2T6_SIGN_PASS       its password (read through a descriptor, never on a command line)
#   R2T6_SIGN_TIMESTAMP  a timestamp server's address (optional; without one the
#                        signature is valid only while the certificate is)
#   bash scripts/windows-sign.sh FILE.exe
set -euo pipefail
file=$1
: "${R2T6_SIGN_PFX:?R2T6_SIGN_PFX não definido}"
stamp=()
[ -z "${R2T6_SIGN_TIMESTAMP:-}" ] || stamp=(-ts "$R2T6_SIGN_TIMESTAMP")
rm -f "$file.signed"
osslsigncode sign -pkcs12 "$R2T6_SIGN_PFX" -readpass <(printf '%s' "${R2T6_SIGN_PASS:-}") -h sha256 \
  -n "Painel de Controle R2T6" "${stamp[@]}" -in "$file" -out "$file.signed" >/dev/null
mv "$file.signed" "$file"
