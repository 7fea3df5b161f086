#!/bin/sh
# The installed program, away from the build tree: installs the build into a scratch prefix, checks that the
# parts are where the programs look for them and that no program keeps a path into the build, then starts the
# application from the prefix, in a scratch home and folder, with an environment that names nothing of the build.
# Arguments: the cmake program and the build folder.
set -eu
cmake=$1
build=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "the install failed"
  exit 1
fi

for part in bin/corvelin-app bin/nimbrello libexec/corvelin/nimbrello-prompter libexec/corvelin/corvelin-web-relay \
            lib/corvelin/libonnxruntime.so share/corvelin/WelcomeScript.md share/corvelin/Changelog.md \
            share/corvelin/Engine_EngineAssets.bundle/Sounds/swoosh.wav share/applications/corvelin-app.desktop \
            share/mime/packages/corvelin-app.xml share/icons/hicolor/scalable/apps/corvelin-app.svg; do
  if [ ! -e "$prefix/$part" ]; then
    echo "the install has no $part"
    exit 1
  fi
done
if ! ls "$prefix"/share/corvelin/Engine_ZevedoVurudi.bundle/Fonts/*.ttf > /dev/null 2>&1; then
  echo "the install has no engine fonts"
  exit 1
fi

for program in bin/corvelin-app bin/nimbrello libexec/corvelin/nimbrello-prompter libexec/corvelin/corvelin-web-relay; do
  if readelf -d "$prefix/$program" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
    echo "$program keeps a path into the build tree:"
    readelf -d "$prefix/$program" | grep -E 'R(UN)?PATH'
    exit 1
  fi
done

desktop=$prefix/share/applications/corvelin-app.desktop
grep -q '^MimeType=.*application/x-scrivala-project;' "$desktop" || { echo "the desktop entry names no project type"; exit 1; }
grep -q '^MimeType=.*x-scheme-handler/nimbrello;' "$desktop" || { echo "the desktop entry names no link scheme"; exit 1; }
if command -v desktop-file-validate > /dev/null 2>&1; then desktop-file-validate "$desktop"; fi

# The command-line tool answers as the agents' tool server from the prefix too.
handshake='{"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"check","version":"1"}}}'
answer=$(printf '%s\n' "$handshake" | env -i HOME="$scratch" PATH=/usr/bin:/bin "$prefix/bin/nimbrello" mcp --project "$scratch/none" 2> "$scratch/tool.log") || true
case $answer in
  *'"serverInfo":{"name":"nimbrello"'*) ;;
  *) cat "$scratch/tool.log"; echo "the installed command-line tool didn't answer: $answer"; exit 1 ;;
esac

mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
cd "$scratch"
status=0
env -i HOME="$scratch/home" PATH=/usr/bin:/bin TZ=UTC LANG=C.UTF-8 XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory \
  "$prefix/bin/corvelin-app" --quit-after 2 > "$scratch/run.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$scratch/run.log"
  echo "the installed program ended with $status"
  exit 1
fi
if grep -q "$build" "$scratch/run.log"; then
  cat "$scratch/run.log"
  echo "the installed program named the build tree"
  exit 1
fi
echo "installed into $prefix and ran from there"
