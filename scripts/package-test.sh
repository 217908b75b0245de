#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents (programs, menu entry,
# icon, manual pages that agree with --help), its dependencies, lintian, and
# the first run from the menu: the installed launcher, on a fresh data folder,
# prepares it, says the default access password once and starts the panel,
# which shows its main window and no error box; a second run prepares nothing
# and leaves the data folder as it was; a panel that cannot be started is
# named in a box.
set -euo pipefail
echo "== pacote Debian"
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${R2T6_PKG_BUILD:-$root/build-pkg}
bash "$root/scripts/deps.sh" dpkg-dev file lintian desktop-file-utils groff-base sqlite3
bash "$root/scripts/package.sh" "$dir" >/dev/null
cmake --build "$dir" --target r2t6-windowprobe >/dev/null
deb=$(ls "$dir"/painel-r2t6_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() {
    echo "FALHOU: $*" >&2
    fails=$((fails + 1))
}

echo "-- conteúdo de $(basename "$deb")"
dpkg -x "$deb" "$work/root"
r=$work/root/usr
for f in bin/painel-r2t6 bin/painel-r2t6-init bin/painel-r2t6-sim libexec/painel-r2t6/painel-r2t6-launcher; do
    [ -x "$r/$f" ] || fail "falta o programa /usr/$f"
done
desktop=$r/share/applications/painel-r2t6.desktop
desktop-file-validate "$desktop" || fail "a entrada de menu não passa no desktop-file-validate"
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/ s/^Exec=//p' "$desktop")
[ "$exec_line" = /usr/libexec/painel-r2t6/painel-r2t6-launcher ] || fail "Exec inesperado: $exec_line"
export_line=$(sed -n '/^\[Desktop Action exportar-relatorio\]/,/^\[/ s/^Exec=//p' "$desktop")
[ "$export_line" = "/usr/bin/painel-r2t6-init --export-report" ] || fail "Exec da ação de exportar: $export_line"
grep -qx 'Name=Painel de Controle R2T6' "$desktop" || fail "Name da entrada de menu"
grep -q '^Name\[pt_BR\]=' "$desktop" || fail "falta Name[pt_BR]"
grep -qx 'Icon=painel-r2t6' "$desktop" || fail "Icon da entrada de menu"
for s in 16 22 24 32 48 64 128 256; do
    icon=$r/share/icons/hicolor/${s}x$s/apps/painel-r2t6.png
    [[ $(file -b "$icon" 2>/dev/null) == "PNG image data, $s x $s,"* ]] || fail "ícone ${s}x$s ausente ou com outro tamanho"
done
for page in painel-r2t6 painel-r2t6-init painel-r2t6-sim; do
    man=$r/share/man/man1/$page.1.gz
    if [ ! -f "$man" ]; then
        fail "falta a página de manual $page.1.gz"
        continue
    fi
    warnings=$(zcat "$man" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done
for tool in painel-r2t6-init painel-r2t6-sim; do
    bash "$root/tests/install/manpage-options.sh" "$r/bin/$tool" "$r/share/man/man1/$tool.1.gz" ||
        fail "$tool: o manual e o --help citam opções diferentes"
done

echo "-- dependências"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends"
for p in libqt6widgets6 libqt6gui6 libqt6network6 libqt6core6 libsqlite3-0 libasound2 qt6-qpa-plugins; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends não cita $p"
done
description=$(dpkg-deb -f "$deb" Description)
grep -q 'relay modules' <<<"$description" && grep -q 'módulos de relés' <<<"$description" ||
    fail "a descrição não está em inglês e português"

echo "-- lintian"
lintian --tag-display-limit 0 --display-info "$deb" 2>/dev/null | tee "$work/lintian.txt" || true
! grep -q '^E: ' "$work/lintian.txt" || fail "lintian relata erros"

echo "-- primeira execução pelo menu"
probe=$dir/tests/libr2t6-windowprobe.so
launcher=$r/libexec/painel-r2t6/painel-r2t6-launcher
export XDG_DATA_HOME=$work/xdg XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/run"
data=$XDG_DATA_HOME/QLM_RediruZedozeda_T6
caption='Painel de Controle R2T6 - Servidor'

# Runs the launcher under the window probe until the panel's main window has
# been up for two seconds (or 60 s have passed), then ends it; the probe's
# report is left in $1.
run_from_menu() {
    local log=$1
    : >"$log"
    LD_PRELOAD=$probe R2T6_PROBE_OUT=$log "$launcher" >"$log.out" 2>&1 &
    local pid=$! waited=0
    until grep -q "TQLM_Mobile | $caption |" "$log"; do
        if ! kill -0 "$pid" 2>/dev/null || [ $waited -ge 600 ]; then
            break
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    sleep 2
    kill "$pid" 2>/dev/null || fail "o painel terminou sozinho ($(cat "$log.out"))"
    wait "$pid" 2>/dev/null || true
    sed 's/^/   /' "$log"
    # The panel is the launcher's own process, replaced: what the menu started is what runs.
    grep -q "^$pid painel-r2t6 r2t6::TQLM_Mobile | $caption |" "$log" ||
        fail "a janela principal do painel não apareceu"
    if grep -E '^[0-9]+ painel-r2t6 ' "$log" | grep -vE ' r2t6::(TAbertura|TQLM_Mobile) \|' | grep -v ' -$'; then
        fail "o painel mostrou outra janela (caixa de erro?)"
    fi
}
# The pictures by content and time; the database by content only: the panel
# ended by a signal closes as the exit image does and folds its (empty) log
# back, which touches the files' times but not what they hold.
state() { (cd "$data" && for f in Bd Bd-wal LedON_azul.png LedOFF_azul.png LedON_verde.png LedOFF_verde.png; do
    if [ -e "$f" ]; then
        case $f in
            Bd*) echo "$f $(sha256sum <"$f" | cut -c1-16)" ;;
            *) echo "$f $(sha256sum <"$f" | cut -c1-16) $(stat -c %y "$f")" ;;
        esac
    fi
done); }

run_from_menu "$work/first.log"
[ -f "$data/Bd" ] || fail "a pasta de dados não foi preparada"
[ "$(grep -c 'painel-r2t6-launcher QMessageBox |.*Senha de acesso padrão: 1234' "$work/first.log")" = 1 ] ||
    fail "a senha de acesso padrão não foi dita uma vez numa caixa"
# The operator changes the password; a second start must keep it and everything else.
QT_QPA_PLATFORM=offscreen "$r/bin/painel-r2t6-init" --set-password 4321 >/dev/null
before=$(state)
sleep 1.1  # a rewrite within the same second would keep the modification time
echo "-- segunda execução pelo menu"
run_from_menu "$work/second.log"
! grep -q 'painel-r2t6-launcher QMessageBox' "$work/second.log" || fail "a segunda execução mostrou uma caixa"
after=$(state)
[ "$before" = "$after" ] || fail "a segunda execução alterou a pasta de dados: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
[ "$(sqlite3 "$data/Bd" 'SELECT Senha_software FROM Bd_Valores ORDER BY rowid LIMIT 1')" = 4321 ] ||
    fail "a senha trocada não ficou"

# A panel that is there but cannot be started: started from a menu the
# launcher has no terminal, so it says so in a box, with the path and the reason.
echo "-- painel que não inicia"
cp -p "$r/bin/painel-r2t6" "$work/painel-r2t6"
printf 'nada executável\n' >"$r/bin/painel-r2t6"
status=0
LD_PRELOAD=$probe R2T6_PROBE_OUT=$work/broken.log timeout 60 "$launcher" >"$work/broken.log.out" 2>&1 || status=$?
sed 's/^/   /' "$work/broken.log"
grep -qF "painel-r2t6-launcher QMessageBox | Painel R2T6 | Não foi possível iniciar o painel: $r/bin/painel-r2t6\\n\\n" \
    "$work/broken.log" || fail "nenhuma caixa com o caminho do painel e o motivo"
[ "$status" = 127 ] || fail "o lançador terminou com $status"
cp -p "$work/painel-r2t6" "$r/bin/painel-r2t6"

if [ $fails -ne 0 ]; then
    echo "pacote: $fails falha(s)" >&2
    exit 1
fi
echo "pacote: tudo certo"
