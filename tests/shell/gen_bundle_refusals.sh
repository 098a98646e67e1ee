#!/usr/bin/env bash
# gen_bundle.py refuses an added file it could not store as asked, says why, and writes nothing;
# gen_worker.py refuses a bundle that has a worker already.
# usage: gen_bundle_refusals.sh <python3>
set -uo pipefail
python=$1
here=$(cd "$(dirname "$0")/.." && pwd)
tree=$here/fixtures/tree
added=$here/fixtures/extra/added.txt
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0

# added file | words the refusal must contain | why it is refused
cases=(
  "a/bin.dat=$added|already in the bundle|the folder has that file"
  "a=$added|already in the bundle|the folder has that directory"
  "Zed.txt/x.txt=$added|is a file|a file cannot hold entries"
  "a/.hidden=$added|hidden|hidden names are never stored"
  "a//x.txt=$added|empty|an empty component"
  "../x.txt=$added|dot|a dot-dot component"
  "a\\x.txt=$added|backslash|a backslash separates paths in lookups"
  "x.txt=$out/missing|existing file|the source file does not exist"
  "x.txt|existing file|no bundle path given"
)
for c in "${cases[@]}"; do
  IFS='|' read -r spec words why <<<"$c"
  if "$python" "$here/../tools/gen_bundle.py" "$tree" "$out/bundle.cpp" "$spec" 2>"$out/err"; then
    echo "FAIL accepted ($why): $spec"; failures=$((failures + 1))
  elif ! grep -q "$words" "$out/err"; then
    echo "FAIL ($why): message lacks \"$words\": $(cat "$out/err")"; failures=$((failures + 1))
  fi
  [ ! -e "$out/bundle.cpp" ] || { echo "FAIL ($why): wrote an output"; failures=$((failures + 1)); rm -f "$out/bundle.cpp"; }
done
"$python" "$here/../tools/gen_bundle.py" "$tree" "$out/bundle.cpp" "n/x.txt=$added" \
  || { echo "FAIL a plain added file is refused"; failures=$((failures + 1)); }

# The offline cache's worker is written for a bundle that has no sw.js of its own.
template=$here/../tools/sw_template.js
if "$python" "$here/../tools/gen_worker.py" "$template" "$out/sw.js" "$tree" "sw.js=$added" 2>"$out/err"; then
  echo "FAIL gen_worker.py accepted a bundle with its own sw.js"; failures=$((failures + 1))
elif ! grep -q "generated worker" "$out/err" || [ -e "$out/sw.js" ]; then
  echo "FAIL gen_worker.py refusal: $(cat "$out/err")"; failures=$((failures + 1))
fi
"$python" "$here/../tools/gen_worker.py" "$template" "$out/sw.js" "$tree" "n/x.txt=$added" \
  && grep -q '"./n/x.txt",' "$out/sw.js" && ! grep -q '\.hidden' "$out/sw.js" \
  || { echo "FAIL gen_worker.py leaves an added file out or stores a hidden one"; failures=$((failures + 1)); }

[ "$failures" = 0 ] && echo "gen_bundle.py: all ${#cases[@]} refusals checked"
exit "$failures"
