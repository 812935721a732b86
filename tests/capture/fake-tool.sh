#!/bin/sh
# Stands in for grim or import: writes its arguments, one per line, to $FAKE_TOOL_ARGS and,
# when $FAKE_TOOL_PNG is set, copies that file to its last argument.
printf '%s\n' "$@" > "$FAKE_TOOL_ARGS"
if [ -n "$FAKE_TOOL_PNG" ]; then
  for last; do :; done
  cp "$FAKE_TOOL_PNG" "$last"
fi
