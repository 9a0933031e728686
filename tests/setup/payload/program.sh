#!/bin/sh
# Stands in for Mottlecast: leaves a mark where MOTTLECAST_TEST_MARK says.
[ -n "$MOTTLECAST_TEST_MARK" ] && echo started > "$MOTTLECAST_TEST_MARK"
exit 0
