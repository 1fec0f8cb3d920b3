#!/usr/bin/env bash
# Sets up, builds and runs every test, then says how many tests were skipped and why (a test
# skips, for instance, when ../shared/ifc-samples is not beside the checkout). Usage:
# scripts/test.sh [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/build.sh "$preset"
report="$PWD/build/$preset/test-report.xml"
rm -f "$report"
status=0
ctest --preset "$preset" --output-junit "$report" || status=$?

# GoogleTest writes "<file>:<line>: Skipped" and the reason on the next line; each test runs in
# a process of its own, so each skip is in the report once.
if [ -f "$report" ]; then
  awk 'function text(s) {
         gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s); gsub(/&lt;/, "<", s)
         gsub(/&gt;/, ">", s); gsub(/&amp;/, "\\&", s); return s
       }
       /: Skipped$/ { getline reason
                      if (reason ~ /SKIPPED \]/) reason = "(no reason given)"
                      count[text(reason)]++; total++ }
       END { if (total == 0) { print "No test was skipped."; exit }
             print total " test(s) skipped:"
             for (r in count) printf "  %4d  %s\n", count[r], r }' "$report"
fi
exit "$status"
