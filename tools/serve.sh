#!/usr/bin/env bash
# Builds the program and the sample documentation set and serves them through lighttpd at
# http://127.0.0.1:PORT/ (default 8080), in the foreground until interrupted. lighttpd runs the
# program as a CGI program under the name of the qnczolv edition; its start page is the
# frameset of the task pages.
# Usage: tools/serve.sh [--port N] [--build-dir DIR] [--skip-build]
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
port=8080
build="$repo/build"
skip_build=0
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --skip-build) skip_build=1; shift ;;
    *) echo "usage: tools/serve.sh [--port N] [--build-dir DIR] [--skip-build]" >&2; exit 2 ;;
  esac
done

# lighttpd runs the program; Info-ZIP zip packs the archive of the sample set.
missing=()
for tool in lighttpd zip; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "serve: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "serve: ${missing[*]} needed: install with 'sudo apt-get install ${missing[*]}'" >&2
    exit 1
  fi
fi

if [ "$skip_build" = 0 ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target zolv
  "$repo/tools/build-site.sh" "$build"
fi
build="$(cd "$build" && pwd)"
site="$build/site"
[ -x "$build/zolv" ] && [ -f "$site/doc/qncpp.zip" ] || {
  echo "serve: $build/zolv or the sample set is missing; run without --skip-build" >&2; exit 1; }

# The program is started under the edition's name, with the ".exe" that its pages' base
# references look for in the referring address; its folder is the CGI working directory.
server="$build/serve-$port"
mkdir -p "$server/htdocs/cgi-bin"
ln -sfn "$build/zolv" "$server/htdocs/cgi-bin/qnczolv.exe"
start="/cgi-bin/qnczolv.exe/hlp/qncpp/Reframet/0/tasks/overview.htm"
# The browser asks every site for its icon: the sync icon serves.
python3 "$repo/tools/site_assets.py" gif "$repo/site/images/ngsynch.txt" "$server/htdocs/favicon.gif"
# The directories are written in Windows form, as the settings hold them there: the program
# ends a directory with "\" and turns "\" into "/" only when it opens a file, so the paths
# that its messages show keep one kind of separator.
windows() { printf '%s' "$1" | tr '/' '\\'; }
doc_dir="$(windows "$site/doc")"
samples_dir="$(windows "$site/samples")"
install_dir="$(windows "$site/install")"
# The edition's settings as the registry holds them on Windows, in the registry stand-in's
# export file, where a "\" in a value is written twice. The install directory can only come
# from there: lighttpd writes the names of the variables it passes in capitals, and the
# setting is named "Directory".
reg() { printf '%s' "$1" | sed 's/\\/\\\\/g'; }
cat > "$server/settings.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\SOFTWARE\\Orv\\Quenterra C++\\4.0\\HLP]
"HTML_DOC_ROOT"="$(reg "$doc_dir")"
"SAMPLE_ROOT"="$(reg "$samples_dir")"

[HKEY_CURRENT_USER\\SOFTWARE\\Orv\\Quenterra C++\\4.0\\Install]
"Directory"="$(reg "$install_dir")"
REG
cat > "$server/lighttpd.conf" <<CONF
server.document-root = "$server/htdocs"
server.bind          = "127.0.0.1"
server.port          = $port
server.errorlog      = "$server/error.log"
server.modules       = ( "mod_redirect", "mod_rewrite", "mod_setenv", "mod_cgi", "mod_accesslog" )
# One line per request, read by the browser test to count the program's runs.
accesslog.filename   = "$server/access.log"
accesslog.format     = "%r %>s"
mimetype.assign      = ( ".gif" => "image/gif" )
# lighttpd starts a CGI program with a clean environment: these are all the program sees
# besides the request's own variables.
setenv.add-environment = (
  "LANG"          => "C",
  "NLSPATH"       => "$site/doc/%N",
  "HTML_DOC_ROOT" => "$doc_dir",
  "SAMPLE_ROOT"   => "$samples_dir",
  "ZOLV_REGISTRY" => "$server/settings.reg"
)
url.redirect = ( "^/\$" => "$start" )
url.rewrite-once = ( "^/favicon\\.ico\$" => "/favicon.gif" )
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = ( "" => "" ) }
# The program's images depend on nothing but their address: the browser may keep them.
\$HTTP["url"] =~ "^/cgi-bin/.*/images/[^/]*\\.(gif|jpe?g|xbm)\$" {
  setenv.add-response-header = ( "Cache-Control" => "max-age=600" )
}
CONF
lighttpd -tt -f "$server/lighttpd.conf" >/dev/null
echo "serve: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
# exec keeps the process id: the one in the pid file is lighttpd's.
echo $$ > "$server/pid"
exec lighttpd -D -f "$server/lighttpd.conf"
