#!/usr/bin/env bash
# Fails when two folders of src/ include each other's headers, directly or
# through a loop of folders: the folders must form layers, each including
# only folders below it.
set -euo pipefail
cd "$(dirname "$0")/../src"
edges=$(
  for f in $(find . -name '*.cpp' -o -name '*.h'); do
    from=$(echo "$f" | cut -d/ -f2)
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_0-9]*\)\/.*/\1/p' "$f" |
      while read -r to; do [ "$to" != "$from" ] && echo "$from $to"; done
  done | sort -u
)
echo "$edges" | sed "s/ / -> /"; echo
# tsort names the folders of every loop it finds on standard error.
if ! out=$(echo "$edges" | tsort 2>&1 >/dev/null) || [ -n "$out" ]; then
  echo "folders of src/ include each other:" >&2
  echo "$out" >&2
  exit 1
fi
echo "folders of src/ form layers"
