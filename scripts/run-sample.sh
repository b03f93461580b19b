#!/usr/bin/env bash
# Builds the workbench and runs the main job on the bundled sample workbench.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

workbench_program="$build/bin/workbench"
if [[ ! -x "$workbench_program" ]]; then
  echo "run-sample: the host program $workbench_program was not built" >&2
  exit 1
fi

# The job runs on a fresh copy of the sample workbench, so the checkout stays clean.
run=$build/sample-run
rm -rf "$run"
cp -r sample "$run"
rm -rf "$run/app"
# The sample's editor program W:\BIN\EDITOR.EXE is the editor stand-in.
mkdir -p "$run/BIN"
cp "$build/bin/editor" "$run/BIN/editor"
wb() { "$workbench_program" --workbench "$run" "$@"; }
step() { printf '\n==> %s\n' "$*"; }

step "Building the sample application from its text (sample/app) into W:\\OBJECTS"
for text in sample/app/*.json; do
  name=$(basename "$text" .json)
  wb import "$text" "W:\\OBJECTS\\$name"
done
cp sample/app/icons/*.ICO "$run/WORK/"
# The icon editor the pickers start (W:\BIN\ICONEDIT.EXE) is the stand-in.
mkdir -p "$run/BIN"
cp "$build/bin/iconedit" "$run/BIN/iconedit"

step "Checking the main container"
wb check 'W:\OBJECTS\MAIN.CNR'

step "The generation tree of W:\\OBJECTS\\MAIN.CNR"
wb tree 'W:\OBJECTS\MAIN.CNR'

step "Generating code from W:\\OBJECTS\\MAIN.CNR"
wb generate 'W:\OBJECTS\MAIN.CNR' --answer generate
generated="$run/OBJECTS/MAIN.CPP"
echo "The user-code block of INIT.UDC in W:\\OBJECTS\\MAIN.CPP:"
sed -n '/\$\$UDC:INIT.UDC: BEGIN/,/\$\$UDC:INIT.UDC: END/p' "$generated"

step "Editing the user code in the generated file W:\\OBJECTS\\MAIN.CPP"
edit='    ShowTotals(hwndCnr); /* added by hand in the generated file */'
# The generated file has CR LF line ends; the added line keeps them.
sed -i "/\$\$UDC:INIT.UDC: END/i\\
${edit}\r" "$generated"
sed -n '/\$\$UDC:INIT.UDC: BEGIN/,/\$\$UDC:INIT.UDC: END/p' "$generated"

step "Generating again, refreshing the user code first (generate-refresh)"
wb generate 'W:\OBJECTS\MAIN.CNR' --answer generate-refresh

step "The user code object W:\\OBJECTS\\INIT.UDC now holds"
wb export 'W:\OBJECTS\INIT.UDC' | sed -n 's/^ *"szText": //p'

step "The regenerated W:\\OBJECTS\\MAIN.CPP"
sed -n '/\$\$UDC:INIT.UDC: BEGIN/,/\$\$UDC:INIT.UDC: END/p' "$generated"
if grep -q 'ShowTotals(hwndCnr)' "$generated"; then
  echo "The edit survived the regeneration."
else
  echo "The edit was lost." >&2
  exit 1
fi

step "Installing into $build/prefix and building the runtime example as an outside project"
prefix="$build/prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
cmake -S example -B "$build/example" -DCMAKE_PREFIX_PATH="$PWD/$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build/example" -j "$(nproc)"

step "Running the runtime example on the sample workbench (drive W:)"
"$build/example/ztclass-example" --folder "$run"

step "Playing example/panel.script on the example's panel (ztclass-example --script)"
cat example/panel.script
"$build/example/ztclass-example" --folder "$run" --script example/panel.script
