#!/bin/sh
# A communication program for the tests of LAN mode: called as
#   roslan.sh LAN REQUESTFILE ANSWERFILE
# it notes its arguments, the request's folder mode and the request in $KIV_TEST_LAN_LOG and
# answers from $KIV_TEST_LAN_ANSWER (a file), or writes nothing when that is not set.
[ "$1" = LAN ] || exit 2
log=${KIV_TEST_LAN_LOG:-/dev/null}
{
  printf 'args=%s|%s|%s|%s\n' "$#" "$1" "$2" "$3"
  printf 'mode=%s\n' "$(stat -c %a "$(dirname "$2")")"
  cat "$2"
} >> "$log"
[ -n "${KIV_TEST_LAN_ANSWER:-}" ] && cp "$KIV_TEST_LAN_ANSWER" "$3"
exit 0
