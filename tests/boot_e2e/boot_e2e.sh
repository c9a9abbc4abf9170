#!/usr/bin/env bash
# End to end on the main road with a real content server (nginx on a free loopback port; the application's
# GlobalSetting is written with that address):
#   1. version 1 built in, version 2 delivered: the player patches, loads the hot-update module from the
#      downloaded bytes and its Start runs;
#   2. version 3 changes one bundle: a second run fetches exactly that bundle;
#   3. a code bundle whose bytes changed after packing is never loaded;
#   4. a manifest signed by another key is never used;
#   5. Web play mode: the module starts from the bytes downloaded into memory, nothing is cached on disk;
#   6. Web play mode: a code bundle changed on the server is refused, the file named.
# usage: boot_e2e.sh SOURCE_DIR BIN_DIR CODE_DIR   (CODE_DIR holds Codes/ with the built module)
set -euo pipefail
src="$1"; bin="$2"; code="$3"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/nginx_test_helpers.sh"

work="$(mktemp -d)"
# nginx workers may run as another user: they must reach the served folder.
chmod 755 "$work"
cleanup() { nginx_stop; rm -rf "$work"; }
trap cleanup EXIT

failures=0
passed=0
check() {  # check NAME COMMAND...
    local name="$1"; shift
    if "$@"; then passed=$((passed + 1)); echo "ok: $name"; else failures=$((failures + 1)); echo "FAIL: $name"; fi
}

app_version="$(sed -n 's/.*"version": *"\([^"]*\)".*/\1/p' "$src/content/app/app.json")"
[ -n "$app_version" ] || { echo "FAIL: no version in content/app/app.json" >&2; exit 1; }

nginx_start "$work/server"
www="$work/server/www"
cdn="$www/cdn/google/pc/v$app_version"
access="$work/server/logs/access.log"

"$bin/vorn-pack" keygen --out "$work/key" >/dev/null
"$bin/vorn-pack" keygen --out "$work/otherkey" >/dev/null
code_files=()
while IFS= read -r f; do code_files+=(--file "$f=$code/$f"); done < <(cd "$code" && find Codes -type f | sort)
[ ${#code_files[@]} -gt 0 ] || { echo "FAIL: no code files below $code/Codes" >&2; exit 1; }

pack() {  # pack CONTENT VERSION KEY --builtin DIR | --delivery DIR
    local content="$1" version="$2" key="$3"; shift 3
    "$bin/vorn-pack" build --content "$content" --version "$version" --key "$key/content_signing.key" \
        "${code_files[@]}" "$@" >/dev/null
}

make_app() {  # make_app DIR [PLAY_MODE]: application folder with version 1 built in, pointed at this test's server
    mkdir -p "$1"
    cp -r "$src/content/app/." "$1/"
    # The play mode first, then the address through the packer (it rewrites the same settings file).
    sed -i -E 's/"playMode": *"[A-Za-z]+"/"playMode": "'"${2:-Host}"'"/' "$1/Resources/GlobalSetting.asset.json"
    "$bin/vorn-pack" set-cdn "$1" "http://127.0.0.1:$NGINX_PORT" >/dev/null
    pack "$src/content" 1 "$work/key" --builtin "$1"
}

publish() {  # publish CONTENT VERSION KEY: the delivery folder becomes exactly that build
    rm -rf "$cdn"; mkdir -p "$cdn"
    pack "$1" "$2" "$3" --delivery "$cdn"
    chmod -R a+rX "$www"
}

run_player() {  # run_player APP DATA LOG FRAMES [options]
    local appdir="$1" data="$2" log="$3" frames="$4"; shift 4
    set +e
    timeout 120 "$bin/vorngame" --app-dir "$appdir" --data-dir "$data" --frames "$frames" "$@" >"$log" 2>&1
    local rc=$?
    set -e
    echo "$rc" >"$log.rc"
}

bundle_requests() { grep -o 'GET [^ ]*\.bundle' "$access" | sed 's|.*/||' | sort; }
has_line() { grep -qF -- "$2" "$1"; }
lacks_line() { ! grep -qF -- "$2" "$1"; }
rc_is() { [ "$(cat "$1.rc")" = "$2" ]; }
cache_lacks() {  # cache_lacks DATA FILE: no cached bundle holds FILE's bytes
    local sum
    sum="$(sha256sum "$2" | cut -c1-64)"
    ! find "$1" -name '*.bundle' -type f -exec sha256sum {} + 2>/dev/null | grep -q "^$sum "
}

# --- 1. patch to version 2 and start the module from downloaded bytes -----------------------------
make_app "$work/app"
publish "$src/content" 2 "$work/key"
: >"$access"
run_player "$work/app" "$work/data" "$work/run1.log" 1800 --auto-ok --press-start --require-start
check "run 1 exits 0 after the module started" rc_is "$work/run1.log" 0
check "run 1: the module's Start ran" has_line "$work/run1.log" "VornGame.Hotfix started"
check "run 1: the version label shows package 2" has_line "$work/run1.log" "v $app_version.2"
check "run 1: the code bundle came from the server" grep -q 'GET /cdn/google/pc/v[^ ]*/codes_[0-9a-f]*\.bundle HTTP[^"]*" 200' "$access"
check "run 1: the start button was pressed" has_line "$work/run1.log" "> Start"
check "run 1: the progress frame showed 1/1" grep -q '^| 1/1 ' "$work/run1.log"

# --- 2. version 3 changes the string tables only: exactly that bundle is fetched -----------------
cp -r "$src/content" "$work/content3"
rm -rf "$work/content3/hotfix"
sed -i 's|<string key="PatchWindow/Main/n72#text">Start</string>|<string key="PatchWindow/Main/n72#text">Play</string>|' \
    "$work/content3/Strings/en.xml"
publish "$work/content3" 3 "$work/key"
strings3="$(grep -o 'strings_[0-9a-f]*\.bundle' "$cdn/DefaultPackage_3.manifest" | head -1)"
: >"$access"
run_player "$work/app" "$work/data" "$work/run2.log" 1800 --auto-ok --press-start --require-start
check "run 2 exits 0 after the module started" rc_is "$work/run2.log" 0
check "run 2: the module's Start ran" has_line "$work/run2.log" "VornGame.Hotfix started"
check "run 2: exactly the changed bundle was fetched ($strings3)" [ "$(bundle_requests)" = "$strings3" ]

# --- 3. a code bundle changed after packing is never loaded -------------------------------------
publish "$src/content" 2 "$work/key"
codes="$(ls "$cdn" | grep '^codes_.*\.bundle$')"
printf '\x00\x01\x02\x03' | dd of="$cdn/$codes" bs=1 seek=100 conv=notrunc status=none
run_player "$work/app" "$work/data-tampered" "$work/run3.log" 300 --require-start
check "run 3: the download failure box names the code bundle" has_line "$work/run3.log" "文件下载失败 : $codes"
check "run 3: nothing of the module ran" lacks_line "$work/run3.log" "VornGame.Hotfix started"
check "run 3: the player reports the module did not start" rc_is "$work/run3.log" 3
check "run 3: the tampered bytes never reached the cache" cache_lacks "$work/data-tampered" "$cdn/$codes"

# --- 4. a manifest signed by another key is never used -------------------------------------------
publish "$src/content" 2 "$work/otherkey"
: >"$access"
run_player "$work/app" "$work/data-foreign" "$work/run4.log" 300 --require-start
check "run 4: the manifest failure box shows" has_line "$work/run4.log" "资源列表更新失败, 请检查网络状态。"
check "run 4: nothing of the module ran" lacks_line "$work/run4.log" "VornGame.Hotfix started"
check "run 4: no bundle was fetched under the foreign manifest" [ -z "$(bundle_requests)" ]

# --- 5. Web play mode: the module starts from the bytes downloaded into memory ----------------------
make_app "$work/app-web" Web
publish "$src/content" 2 "$work/key"
: >"$access"
run_player "$work/app-web" "$work/data-web" "$work/run5.log" 1800 --auto-ok --press-start --require-start
check "run 5 (web) exits 0 after the module started" rc_is "$work/run5.log" 0
check "run 5: the module's Start ran" has_line "$work/run5.log" "VornGame.Hotfix started"
check "run 5: the play mode is Web" has_line "$work/run5.log" "资源系统运行模式：Web"
check "run 5: the code bundle came from the server" grep -q 'GET /cdn/google/pc/v[^ ]*/codes_[0-9a-f]*\.bundle HTTP[^"]*" 200' "$access"
check "run 5: no bundle was written to disk" [ -z "$(find "$work/data-web" -name '*.bundle' 2>/dev/null)" ]

# --- 6. Web play mode: a code bundle changed on the server is refused, the file named ----------------
codes="$(ls "$cdn" | grep '^codes_.*\.bundle$')"
printf '\x00\x01\x02\x03' | dd of="$cdn/$codes" bs=1 seek=100 conv=notrunc status=none
run_player "$work/app-web" "$work/data-web-tampered" "$work/run6.log" 600 --auto-ok --press-start --require-start
check "run 6: the refusal names the code bundle" grep -qE "$codes.*(SHA-256|does not match)" "$work/run6.log"
check "run 6: nothing of the module ran" lacks_line "$work/run6.log" "VornGame.Hotfix started"
check "run 6: the player reports the module did not start" rc_is "$work/run6.log" 3

for log in "$work"/run*.log; do
    if [ $failures -gt 0 ]; then echo "===== $log (rc $(cat "$log.rc"))"; tail -n 60 "$log"; fi
done
echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
