#!/bin/sh
# Stands in for Mottlecast: leaves a mark where MOTTLECAST_TEST_MARK says, with its arguments.
[ -n "$MOTTLECAST_TEST_MARK" ] && { echo started; for argument in "$@"; do echo "$argument"; done; } > "$MOTTLECAST_TEST_MARK"
exit 0
