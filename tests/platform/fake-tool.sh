#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Stands in for grim or import: writes its arguments, one per line, to $FAKE_TOOL_ARGS and,
# when $FAKE_TOOL_PNG is set, copies that file to its last argument. With $FAKE_TOOL_FAIL set
# it writes that text to stderr and exits with status 3 instead.
printf '%s\n' "$@" > "$FAKE_TOOL_ARGS"
if [ -n "$FAKE_TOOL_FAIL" ]; then
  echo "$FAKE_TOOL_FAIL" >&2
  exit 3
fi
if [ -n "$FAKE_TOOL_PNG" ]; then
  for last; do :; done
  cp "$FAKE_TOOL_PNG" "$last"
fi
