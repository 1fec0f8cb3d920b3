#!/usr/bin/env bash
# Sets up, builds and runs the main job: the stand-in viewer loads the plug-in from the install
# tree and plays two sessions on a fresh copy of the demo project, then shows what the project
# archive holds, read with ordinary tools (unzip, an XML parser, sqlite3).
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what the main job needs: the stand-in viewer (with the plug-in, the window system and
# the plug-in's data) and the demo project. scripts/test.sh builds the rest.
scripts/build.sh default quillex-standin kq_demo
echo
stage="$PWD/build/default/stage"
work="$PWD/build/default/demo-run"
rm -rf "$work"
mkdir -p "$work"
cp "$stage/demo/demo_house.ifc" "$stage/demo/demo_house.kqf" scripts/demo.scenario \
   scripts/demo-reopen.scenario "$work/"

viewer=("$stage/bin/quillex-standin" --plugins "$stage/plugins_x64"
        --registry "$stage/registry.txt" --today 2026.12.12)

echo "######## session 1"
"${viewer[@]}" --scenario "$work/demo.scenario"
echo
echo "######## session 2"
"${viewer[@]}" --scenario "$work/demo-reopen.scenario"

echo
echo "######## the project archive, read with other tools"
cd "$work"
unzip -l demo_house.kqf
mkdir -p archive
unzip -o -q demo_house.kqf -d archive
echo "== groups.grp (checked by xmllint)"
xmllint --noout archive/groups.grp archive/templates.sts && cat archive/groups.grp
echo "== demo_house.sdb: the status rows (sqlite3)"
sqlite3 -header -column archive/demo_house.sdb \
  "SELECT grp, tpl, guid, name, st01_date, st02_date, st03_date FROM statuses WHERE deleted = 0 ORDER BY grp, guid;"

echo
echo "######## pictures of the plug-in's windows"
ls -1 "$work"/*.png
