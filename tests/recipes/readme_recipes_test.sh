#!/usr/bin/env bash
# The README's daily recipes, taken from the README itself and run as cron
# would run them, in a scratch directory that stands for /var/spool/fido:
# the logrotate stanza with the real logrotate, through a run that succeeds,
# one that fails and the retry, the crontab line that moves the log aside,
# the summary the README and the manual page show, a binkd node's crontab
# line and logrotate stanza, and, with crashmail, the crontab line that posts
# the day's summary and tosses it.
# What a recipe prints is what cron mails. Exits 77 (skipped) without
# logrotate.
#   readme_recipes_test.sh VANTOMIR SOURCE_DIR
set -euo pipefail
vantomir="$1"
source_dir="$2"
readme="$source_dir/README.md"
manual="$source_dir/doc/vantomir.1"
day="$source_dir/examples/day1.log"
logrotate="$(PATH="$PATH:/usr/sbin:/sbin" command -v logrotate || true)"
if [ -z "$logrotate" ]; then
  echo "skipped: logrotate is not installed (Debian: apt-get install logrotate)"
  exit 77
fi

failures=0
check() {
  local what="$1"
  shift
  if "$@"; then
    echo "ok      $what"
  else
    echo "FAILED  $what"
    failures=$((failures + 1))
  fi
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The recipes call vantomir on PATH, as cron finds the package's /usr/bin/vantomir.
mkdir "$scratch/bin"
ln -s "$vantomir" "$scratch/bin/vantomir"
export PATH="$scratch/bin:$PATH"
spool="$scratch/spool"

# The stanza, from its first line to its closing brace, without the indent.
stanza="$(sed -n '/^    \/var\/spool\/fido\/KELDO\.LOG {$/,/^    }$/s/^    //p' "$readme")"
if [ -z "$stanza" ]; then
  echo "FAILED  README.md holds no logrotate stanza for /var/spool/fido/KELDO.LOG"
  exit 1
fi
check "the manual page's stanza is the README's" \
  test "$(sed -n '/^\/var\/spool\/fido\/KELDO\.LOG {$/,/^}$/p' "$manual" | sed 's/\\-/-/g; s/\\e/\\/g')" = "$stanza"
# A crontab line's command: what follows the five time fields, with cron's \% as %.
crontab_command() {
  grep -E "^    15 6 \* \* \* .*$1" "$readme" | head -n 1 | sed -E 's/^    ([^ ]+ ){5}//; s/\\%/%/g'
}
rotate_line="$(crontab_command 'logrotate ')"
move_line="$(crontab_command 'mv KELDO\.LOG')"
check "README.md holds both crontab lines" test -n "$rotate_line" -a -n "$move_line"

# A fresh spool: the day's log, three older archives, the stanza.
fresh_spool() {
  rm -rf "$spool"
  mkdir "$spool"
  cp "$day" "$spool/KELDO.LOG"
  for n in 1 2 3; do echo "archive $n" | gzip -n >"$spool/KELDO.LOG.$n.gz"; done
  printf '%s\n' "${stanza//\/var\/spool\/fido/$spool}" >"$spool/keldo.logrotate"
  # logrotate run by root ignores a file that others may write.
  chmod 644 "$spool/keldo.logrotate"
}

# Runs a crontab command as cron would, its output kept as cron's mail.
run_line() {
  local line="${1//\/var\/spool\/fido/$spool}"
  line="${line//\/usr\/sbin\/logrotate/$logrotate}"
  status=0
  (cd / && sh -c "$line") >"$scratch/out" 2>"$scratch/err" || status=$?
  mail="$(cat "$scratch/out" "$scratch/err")"
}

# The archives' names and contents, one line each.
archives() {
  local a
  for a in "$spool"/KELDO.LOG.*.gz; do echo "$(basename "$a"): $(gzip -dc "$a" | head -c 40)"; done
}
archive_is() { gzip -dc "$spool/KELDO.LOG.$1.gz" | cmp -s - "$2"; }
shifted_archives="$(printf 'KELDO.LOG.%d.gz: archive %d\n' 2 1 3 2 4 3)"
kept_archives="$(printf 'KELDO.LOG.%d.gz: archive %d\n' 1 1 2 2 3 3)"
failure_line=" An error of type  70  in module VANTOMIR {MAIN} has occurred."
failure_reason="KELDO.RPT: Is a directory"
{
  cat "$day"
  printf '%s\r\n' "$failure_line"
} >"$scratch/failed.log"

echo "--- logrotate, a run that succeeds"
fresh_spool
run_line "$rotate_line"
check "status 0 and no mail" test "$status" = 0 -a -z "$mail"
check "the report was written" test -s "$spool/KELDO.RPT"
check "the log was rotated and a new, empty one created" test -f "$spool/KELDO.LOG" -a ! -s "$spool/KELDO.LOG"
check "the day's log is the first archive" archive_is 1 "$day"
check "the older archives moved on by one" test "$(archives | tail -n +2)" = "$shifted_archives"

echo "--- logrotate, a run that fails (KELDO.RPT is a directory)"
fresh_spool
mkdir "$spool/KELDO.RPT"
run_line "$rotate_line"
check "a status that is not 0" test "$status" != 0
check "the mail holds the failure line" grep -qxF "$failure_line" "$scratch/err"
check "the mail holds the failure's reason" grep -qxF "$failure_reason" "$scratch/err"
check "no archive moved, renamed or lost" test "$(archives)" = "$kept_archives"
check "the log stays in place with the failure line at its end" cmp -s "$spool/KELDO.LOG" "$scratch/failed.log"
echo "mail of the failed run:"
sed 's/^/    /' "$scratch/err"
echo "archives after it:"
archives | sed 's/^/    /'

echo "--- logrotate, the next try after the cause is gone"
rmdir "$spool/KELDO.RPT"
run_line "$rotate_line"
check "status 0 and no mail" test "$status" = 0 -a -z "$mail"
check "the log with its failure line is the first archive" archive_is 1 "$scratch/failed.log"
check "the older archives moved on by one" test "$(archives | tail -n +2)" = "$shifted_archives"

echo "--- logrotate, an empty log"
fresh_spool
: >"$spool/KELDO.LOG"
run_line "$rotate_line"
check "status 0 and no mail" test "$status" = 0 -a -z "$mail"
check "the log was not read" test ! -e "$spool/KELDO.RPT"
check "nothing rotated" test "$(archives)" = "$kept_archives" -a -f "$spool/KELDO.LOG"

echo "--- the catch-up of the rotated logs"
catch_up_line="$(grep -E '^    cd /var/spool/fido && vantomir --catch-up ' "$readme" | head -n 1 | sed 's/^    //')"
check "README.md holds the catch-up line" test -n "$catch_up_line"
fresh_spool
for n in 1 2 3; do sed "s#12/14/1994#12/1$n/1994#g" "$day" | gzip -n >"$spool/KELDO.LOG.$n.gz"; done
run_line "${catch_up_line% >/dev/null}"
check "status 0 and the closing line" grep -qxF " Catch-up: 4 logs merged" "$scratch/out"
check "nothing on standard error" test ! -s "$scratch/err"
check "the archives are left as they are" test "$(ls "$spool"/KELDO.LOG.*.gz | wc -l)" = 3
run_line "${catch_up_line% >/dev/null}"
check "again: every log in the history already" grep -qF " Catch-up: 0 logs merged; 4 logs in the history already (" "$scratch/out"
check "no unpacked copy left" test ! -e "$spool/VANTOMIR.LOG.tmp"

echo "--- the crontab line that moves the log aside"
fresh_spool
run_line "$move_line"
moved=("$spool"/KELDO.[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].LOG)
check "status 0 and no mail" test "$status" = 0 -a -z "$mail"
check "the log moved aside under the day's date" cmp -s "${moved[0]}" "$day"
check "no log left in its place" test ! -e "$spool/KELDO.LOG"
fresh_spool
mkdir "$spool/KELDO.RPT"
run_line "$move_line"
check "a failed run: a status that is not 0, the failure line and its reason alone as mail" \
  test "$status" != 0 -a "$mail" = "$(printf '%s\n%s' "$failure_line" "$failure_reason")"
check "a failed run: the log stays in place with the failure line at its end" \
  cmp -s "$spool/KELDO.LOG" "$scratch/failed.log"

echo "--- the summary shown in the README and the manual page"
mkdir "$scratch/sample"
for d in 1 2 3; do
  cp "$source_dir/examples/day$d.log" "$scratch/sample/KELDO.LOG"
  (cd "$scratch/sample" && vantomir >/dev/null)
done
(cd "$scratch/sample" && vantomir --summary=stats.txt --days=2 --title="The Station, Moscow" --top=3 >/dev/null)
shown="$(tr -d '\r' <"$scratch/sample/stats.txt")"
check "README.md shows the sample days' summary as the program writes it" \
  test "$(sed -n '/^Mail statistics of The Station, Moscow$/,/^```$/p' "$readme" | sed '$d')" = "$shown"
check "the manual page shows it too" \
  test "$(sed -n '/^Mail statistics of The Station, Moscow$/,/^\.fi$/p' "$manual" | sed '$d; s/\\-/-/g')" = "$shown"

echo "--- binkd's log: the crontab line and the weekly rotation"
binkd_stanza="$(sed -n '/^    \/var\/log\/binkd\/binkd {$/,/^    }$/s/^    //p' "$readme")"
binkd_line="$(crontab_command 'vantomir --log=/var/log/binkd/binkd ')"
check "README.md holds the binkd node's crontab line and logrotate stanza" test -n "$binkd_line" -a -n "$binkd_stanza"
logs="$scratch/binkd-log"
home="$scratch/binkd-history"
mkdir -p "$logs" "$home" "$scratch/binkd-whole"
binkd_paths() { sed "s#/var/log/binkd#$logs#g; s#/var/lib/vantomir/binkd#$home#g"; }
printf '%s\n' "$binkd_stanza" | binkd_paths >"$scratch/binkd.logrotate"
chmod 644 "$scratch/binkd.logrotate"
# A piece of binkd's log: a session's packet and bundle in, a file out.
binkd_piece() {
  local at="01 Mar $1" pid="$2"
  printf '%s\n' "+ $at [$pid] incoming session with 127.0.0.1" "+ $at [$pid] addr: 2:5020/$3@fidonet" \
    "+ $at [$pid] rcvd: 0000$pid.pkt ($((pid * 7)), 1.00 CPS, 2:5020/$3@fidonet)" \
    "+ $at [$pid] rcvd: 0000$pid.we1 ($((pid * 11)), 1.00 CPS, 2:5020/$3@fidonet)" \
    "+ $at [$pid] sent: /var/spool/ftn/outb/$pid.pkt ($((pid * 13)), 1.00 CPS, 2:5020/$3@fidonet)" \
    "  $at [$pid] session closed, quitting..."
}
{
  echo
  echo "  01 Mar 06:00:00 [100] BEGIN, binkd/1.1a-115/Linux -s -q /etc/binkd/binkd.conf"
  binkd_piece 06:10:00 101 2
} >"$logs/binkd"
run_line "$(binkd_paths <<<"$binkd_line")"
check "the daily run: status 0 and no mail" test "$status" = 0 -a -z "$mail"
binkd_piece 09:00:00 102 3 >>"$logs/binkd"
cp "$logs/binkd" "$scratch/binkd.before"
rm "$home/KELDO.RPT" && mkdir "$home/KELDO.RPT"
rotate_status=0
"$logrotate" -f -s "$scratch/binkd.state" "$scratch/binkd.logrotate" >"$scratch/out" 2>&1 || rotate_status=$?
check "a rotation whose prerotate run fails: a status that is not 0, the failure line in the mail" \
  test "$rotate_status" != 0 -a -n "$(grep -xF "$failure_line" "$scratch/out")"
check "the log stays in place, and the run wrote nothing to it" cmp -s "$logs/binkd" "$scratch/binkd.before"
rmdir "$home/KELDO.RPT"
rotate_status=0
"$logrotate" -f -s "$scratch/binkd.state" "$scratch/binkd.logrotate" >"$scratch/out" 2>&1 || rotate_status=$?
check "the rotation: status 0 and no mail" test "$rotate_status" = 0 -a ! -s "$scratch/out"
check "the log was renamed binkd.1, and no new one made" test -s "$logs/binkd.1" -a ! -e "$logs/binkd"
# binkd's lines between the prerotate run and the rename, which the
# postrotate run reads on.
binkd_piece 09:00:01 103 2 >>"$logs/binkd.1"
postrotate="$(sed -n '/^ *postrotate$/{n;p;}' "$scratch/binkd.logrotate")"
run_line "$postrotate"
check "the postrotate run on lines written after the prerotate one: status 0 and no mail" \
  test "$status" = 0 -a -z "$mail"
binkd_piece 12:00:00 104 3 >"$logs/binkd"
run_line "$(binkd_paths <<<"$binkd_line")"
check "the daily run on the new log: status 0 and no mail" test "$status" = 0 -a -z "$mail"
cat "$logs/binkd.1" "$logs/binkd" >"$scratch/binkd-whole/binkd.log"
(cd "$scratch/binkd-whole" && vantomir --log=binkd.log >/dev/null)
check "the history holds every line of the log, once" \
  cmp -s "$home/TINSTATS.DAT" "$scratch/binkd-whole/TINSTATS.DAT"
check "and so on out" cmp -s "$home/TONSTATS.DAT" "$scratch/binkd-whole/TONSTATS.DAT"
check "the links' bytes are those of the lines" \
  test "$(od -An -tf8 -j15 -N16 "$home/TINSTATS.DAT" | tr -s ' ')" = " $((101 * 7 + 103 * 7)) $((101 * 11 + 103 * 11))"

echo "--- from the crontab line to the posted message, with crashmail"
if ! command -v crashmail >/dev/null; then
  echo "skipped: crashmail is not installed (Debian: apt-get install crashmail)"
else
  post_line="$(crontab_command 'vantomir --post ')"
  ini="$(sed -n "/^    ; Vantomir's daily post$/,/^$/s/^    //p" "$readme")"
  # The README's lines of the tosser's configuration, the AKA first.
  prefs="$(sed -n '/^    AKA 2:5020\/1042\.0$/,/^$/s/^    //p' "$readme")"
  check "README.md holds the post's crontab line, vantomir.ini and crashmail's lines" \
    test -n "$post_line" -a -n "$ini" -a -n "$prefs"
  ftn="$scratch/ftn"
  mkdir -p "$ftn/inb" "$ftn/out" "$ftn/tmp" "$ftn/msg" "$ftn/bad" "$ftn/netmail"
  fresh_spool
  printf '%s\n' "${ini//\/var\/spool\/ftn/$ftn}" >"$spool/vantomir.ini"
  # What any crashmail setup has besides them: its files and directories,
  # the downlink the area is exported to, the netmail and BAD areas.
  {
    printf '%s\n' "SYSOP \"Sysop\"" "LOGFILE \"$ftn/crashmail.log\"" "LOGLEVEL 5" "DUPEFILE \"$ftn/dupes\" 200" \
      "INBOUND \"$ftn/inb\"" "OUTBOUND \"$ftn/out\"" "TEMPDIR \"$ftn/tmp\"" "CREATEPKTDIR \"$ftn/tmp\"" \
      "PACKETDIR \"$ftn/out\"" "STATSFILE \"$ftn/stats\""
    head -n 1 <<<"$prefs"
    printf '%s\n' "NODE 2:5020/99.0 \"\" \"\"" "NETMAIL \"NETMAIL\" 2:5020/1042.0 MSG \"$ftn/netmail\"" \
      "AREA \"BAD\" 2:5020/1042.0 MSG \"$ftn/bad\""
    tail -n +2 <<<"$prefs"
  } | sed "s#/var/spool/ftn#$ftn#g" >"$scratch/crashmail.prefs"
  run_line "${post_line//\/etc\/crashmail.prefs/$scratch/crashmail.prefs}"
  tossed="$(cat "$ftn/crashmail.log" 2>/dev/null || true)"
  check "status 0 and no mail" test "$status" = 0 -a -z "$mail"
  check "crashmail tossed the packet, from the node with its password" \
    grep -qE "Tossing [0-9a-f]{8}\.pkt .* from 2:5020/1042\.0 .*/ pw" <<<"$tossed"
  check "one message imported" \
    grep -qE "Imported messages: +1 " <<<"$tossed"
  check "no bad or duplicate message" grep -qE "Bad messages: +0 +Duplicate messages: +0" <<<"$tossed"
  check "no error or warning in crashmail's log" test -z "$(grep -iE '^! |warn|error' <<<"$tossed" || true)"
  check "the day's summary is in the area" grep -aq "Mail statistics of The Station" "$ftn/msg/VANTOMIR.STATS.jdt"
  check "the message went on to the downlink" test -n "$(ls "$ftn/out"/*.pkt 2>/dev/null)"
  check "the inbound is empty" test -z "$(ls -A "$ftn/inb")"
  moved=("$spool"/KELDO.[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].LOG)
  check "the log moved aside" test -f "${moved[0]}" -a ! -e "$spool/KELDO.LOG"
  echo "crashmail's log of the post:"
  sed 's/^/    /' <<<"$tossed"
fi

[ "$failures" = 0 ]
