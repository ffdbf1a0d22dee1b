#!/usr/bin/env bash
# Kills faxdesk (SIGKILL) at random moments of submissions and checks what each restart leaves.
# The suite runs as scripts/demo starts it (tools/demo/suite.sh): sarvane on emulated modems, the
# installed build, a cupsd of its own with the fax queue, a phone book. Each round drives the send
# wizard through uidrive (a phone book contact or a typed number, a cover page or none, a text,
# picture, fax or PDF document, Finish) and kills faxdesk while the documents are converted, while
# the fax is previewed, or in or just after Finish; it starts faxdesk again and waits until it is
# idle. Then every file of the client's working folders written before that start must be named
# by a job of the fax log, and the round's submission must be queued once or not at all
# (tools/demo/unnamed_files.py reads the log with python3-dbfread). Needs root (CUPS runs the fax
# backend as root).
#
#   tools/demo/kill_check.sh [ROUNDS]      (default 50)
#
# KILL_BUILD_DIR: the build whose programs are used (default build-demo, built as scripts/demo
# builds it). KILL_SEED: the random seed (default: the time); a seed repeats the rounds' choices.
# KILL_OUT: where the round log (rounds.log) and the killed programs' logs go (default: a new
# folder in /tmp, printed). KILL_PHASE (convert, preview, finish) and KILL_DOCUMENT (letter.txt,
# logo.png, letter.tif, price-list.pdf) fix a round's choice; KILL_CONVERT_MS, KILL_PREVIEW_MS and
# KILL_FINISH_MS bound the kill's moment after the click. KILL_KEEP_ROOT=1 keeps the scratch root.
# Exit status 0 when no restart found an unnamed file and no submission was queued twice.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
build=${KILL_BUILD_DIR:-build-demo}
case $build in /*) ;; *) build=$repo/$build ;; esac
rounds=${1:-50}
# Headless: on a desktop the programs would show on its display by themselves.
export VX_DISPLAY=none
seed=${KILL_SEED:-$(date +%s)}
RANDOM=$seed
out=${KILL_OUT:-$(mktemp -d /tmp/kill-check.XXXXXX)}
mkdir -p "$out"
py=/usr/bin/python3
if [ "$(id -u)" != 0 ]; then
  echo "kill_check: printing to fax needs root (CUPS runs the fax backend as root)" >&2
  exit 1
fi

root=$(mktemp -d /tmp/vendrix-kills.XXXXXX)
source "$repo/tools/demo/suite.sh"
cleanup() {
  suite_stop
  [ "${KILL_KEEP_ROOT:-}" = 1 ] || rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
suite_init
cd "$root/work"

ud() { "$bin/uidrive" "$@"; }
note() { echo "$*" | tee -a "$out/rounds.log"; }

# The client's command, control and button ids (as tools/demo/client_steps.cpp names them).
new_fax=45214 look_up=1180 name_edit=1014 fax_edit=1016 picker_list=1083 picker_add=1084
send_cover=1027 no_cover=1023 cover_box=1029 cover_note=1031 add_file=1188 document_list=1034 send_now=1039
wizard_next=12324 wizard_finish=12325 preview=1069 ok=1 cancel=2

# The shown top windows of faxdesk as "HWND RUNTIME-CLASS" lines.
shown_windows() {
  local hwnd pid cls visible title
  while read -r hwnd pid cls visible title; do
    [ "$visible" = 1 ] && echo "$hwnd $(ud class "$hwnd" 2> /dev/null)"
  done < <(ud list "$faxdesk" 2> /dev/null)
  return 0
}
window_of() { shown_windows | awk -v c="$1" '$2 == c || index($2, c "/") == 1 {print $1; exit}'; }
wait_window() {  # class, tenths of a second
  local w
  for _ in $(seq "$2"); do
    w=$(window_of "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
page_of() { local c; c=$(ud class "$1" 2> /dev/null) || return 1; echo "${c#*/}"; }
idle() { ud idle "$faxdesk" --timeout 60 > /dev/null; }
# Next, and the wait until the wizard shows the page (or a message box stops it).
next_to() {
  ud click "$sheet" $wizard_next > /dev/null || return 1
  for _ in $(seq 600); do
    [ "$(page_of "$sheet")" = "$1" ] && { idle; return 0; }
    [ -n "$(window_of CVendrixMessageBox)" ] && { echo "message box on the way to $1"; return 1; }
    sleep 0.2
  done
  return 1
}
# Other faxdesk processes of this installation than ours: a print job that was on its way to the
# killed faxdesk makes the print monitor start one.
other_clients() {
  local p
  for p in $(pgrep -x faxdesk || true); do
    [ "$p" != "$faxdesk" ] && [ "$(readlink "/proc/$p/exe" 2> /dev/null)" = "$prefix/bin/faxdesk" ] && echo "$p"
  done
  return 0
}

# After a restart: the windows shown beside the main window are said in $settled and answered as
# a user would (a message with OK, a wizard with Cancel), so the round's check and the next round
# find the main window alone. When the print monitor started a faxdesk first, ours says so and
# ends: the monitor's is the running client then, and becomes ours to drive, kill and stop.
settle() {
  local w cls answer stray
  settled=""
  for _ in 1 2 3; do
    while read -r w cls; do
      [ "$cls" = CVendrixFaxDlg ] && continue
      settled+="$cls"
      [ "$cls" = CVendrixMessageBox ] && settled+=" \"$(ud gettext "$w" 1006 | tr '\n' ' ')\""
      settled+=" (process $faxdesk) answered; "
      [ "$cls" = CVendrixMessageBox ] && answer=$ok || answer=$cancel
      ud answer "$w" $answer > /dev/null 2>&1 || ud close "$w" > /dev/null 2>&1 || true
    done < <(shown_windows)
    idle || true
    kill -0 "$faxdesk" 2> /dev/null && [ -z "$(shown_windows | awk '$2 != "CVendrixFaxDlg"')" ] && break
    if ! kill -0 "$faxdesk" 2> /dev/null; then
      wait "$faxdesk" 2> /dev/null || true
      forget_pid "$faxdesk"
      stray=$(other_clients | head -1)
      if [ -n "$stray" ]; then
        settled+="the print monitor's faxdesk $stray taken over; "
        faxdesk=$stray
        suite_pids+=("$stray")
      else
        settled+="faxdesk ended, started again; "
        start_desk
      fi
      idle || true
    fi
  done
  stray=$(other_clients | tr '\n' ' ')
  [ -n "$stray" ] && settled+="other faxdesk processes still running: $stray"
  return 0
}

row_of() { ud rows "$1" "$2" | awk -F'\t' -v t="$3" 'index($1, t) == 1 {print NR - 1; exit}'; }

jobs() { "$py" "$repo/tools/demo/unnamed_files.py" jobs "$data/faxlog32.dbf"; }
max_job() { jobs | awk 'BEGIN {m = 0} $1 > m {m = $1} END {print m}'; }

# The killed faxdesk is no longer ours to stop (its number may be another process's by then).
forget_pid() {
  local p kept=()
  for p in "${suite_pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  suite_pids=("${kept[@]}")
}

start_desk() {
  suite_start_faxdesk
  idle
}

# One round's wizard up to the options page: recipient, cover page, document. Says why and
# returns 1 when a step did not go as a user would see it.
fill_wizard() {
  local main
  main=$(window_of CVendrixFaxDlg)
  [ -n "$main" ] || { echo "no main window"; return 1; }
  ud command "$main" $new_fax > /dev/null
  sheet=$(wait_window SendFaxPropertySheet 300) || { echo "no wizard"; return 1; }
  idle
  if [ "$recipient" = book ]; then
    ud click "$sheet" $look_up > /dev/null
    local picker row
    picker=$(wait_window SelectFromPhoneBookDialog 300 || true)
    if [ -z "$picker" ]; then  # the picker's class, whatever it is called: the new shown window
      picker=$(shown_windows | awk -v s="$sheet" '$2 != "CVendrixFaxDlg" && $1 != s {print $1; exit}')
    fi
    [ -n "$picker" ] || { echo "no phone book"; return 1; }
    idle
    row=$(row_of "$picker" $picker_list "$contact")
    [ -n "$row" ] || { echo "no $contact in the phone book"; return 1; }
    ud select "$picker" $picker_list "$row" > /dev/null && ud click "$picker" $picker_add > /dev/null && idle
    for _ in $(seq 20); do
      ud click "$picker" $ok > /dev/null 2>&1 || break
      sleep 0.3
      ud class "$picker" > /dev/null 2>&1 || break
    done
    idle
  else
    ud text "$sheet" $name_edit "$contact" > /dev/null && ud text "$sheet" $fax_edit "$number" > /dev/null ||
      { echo "could not type the recipient"; return 1; }
  fi
  next_to SelectCoverPagePropPage || return 1
  if [ "$cover" = yes ]; then
    local row
    row=$(row_of "$sheet" $cover_box Standard)
    [ -n "$row" ] || { echo "no Standard cover page"; return 1; }
    ud click "$sheet" $send_cover > /dev/null && idle && ud select "$sheet" $cover_box "$row" > /dev/null &&
      ud text "$sheet" $cover_note "Round $round" > /dev/null || { echo "could not choose the cover"; return 1; }
    idle
  else
    ud click "$sheet" $no_cover > /dev/null && idle || { echo "could not choose no cover"; return 1; }
  fi
  next_to AttachDocumentsPropPage || return 1
  ud choosefile "$faxdesk" "$document" > /dev/null && ud click "$sheet" $add_file > /dev/null && idle ||
    { echo "could not add $document"; return 1; }
  [ -n "$(ud rows "$sheet" $document_list)" ] || { echo "the document list stayed empty"; return 1; }
}

# A random number of milliseconds below $1.
random_ms() { echo $(((RANDOM * 32768 + RANDOM) % $1)); }
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

note "kill_check: $rounds rounds, seed $seed, build $build, scratch root $root"
suite_server_profile
suite_far_machine 1 "$root/work/far1.tif" "FAR FAX ONE" 1000
suite_caller ""
suite_far_machine 3 "$root/work/far3.tif" "FAR FAX TWO" 1000
suite_wait_ports 1 2 3
suite_start_server > /dev/null
suite_install
suite_start_cupsd
suite_print_setup > "$root/work/print-setup.log"
suite_phone_book
"$py" "$repo/tools/demo/make_documents.py" "$root/work"
"$bin/faxdemo" page "$root/work/letter.tif" > /dev/null
printf 'A letter of plain text.\nIt has two lines.\n' > "$root/work/letter.txt"
documents=("$root/work/letter.txt" "$root/work/logo.png" "$root/work/letter.tif" "$root/work/price-list.pdf")
contacts=("Ann Example" "Bruno Sample" "Chloe Tester")

start_desk
"$bin/faxdemo" desk "$faxdesk" "$out" > "$out/first-start.log"
idle
"$py" "$repo/tools/demo/unnamed_files.py" snapshot "$data" > "$out/known.txt"

kills=0 queued=0 twice=0 unqueued=0 dirty=0 driving=0
for round in $(seq "$rounds"); do
  printf -v tag '%02d' "$round"
  document=${documents[RANDOM % ${#documents[@]}]}
  [ -n "${KILL_DOCUMENT:-}" ] && document=$root/work/$KILL_DOCUMENT
  if ((RANDOM % 2)); then
    recipient=book contact=${contacts[RANDOM % ${#contacts[@]}]} number=""
  else
    recipient=typed contact="Kill $tag" number="555 70$tag"
  fi
  ((RANDOM % 2)) && cover=yes || cover=no
  # A quarter of the kills fall while the documents are converted (leaving the documents page),
  # an eighth while the fax is previewed before Finish, the rest in or just after Finish.
  case $((RANDOM % 8)) in
    0 | 1) phase=convert ;;
    2) phase=preview ;;
    *) phase=finish ;;
  esac
  phase=${KILL_PHASE:-$phase}
  before=$(max_job)
  why=""
  fill_wizard > "$out/drive.txt" 2>&1 || why=$(tr '\n' ' ' < "$out/drive.txt")
  # The clicks are posted: the kill falls at its moment whatever the wizard does then (asking the
  # wizard where it stands would wait until it is free again, after the submission).
  if [ -z "$why" ]; then
    if [ $phase = convert ]; then
      delay=$(random_ms "${KILL_CONVERT_MS:-4000}")
      ud click "$sheet" $wizard_next > /dev/null
    elif next_to SendOptionsPropPage > "$out/drive.txt" 2>&1 && ud click "$sheet" $send_now > /dev/null && idle; then
      # Half the Finish kills within the first 200 ms, where the submission itself runs.
      if [ $phase = preview ]; then
        delay=$(random_ms "${KILL_PREVIEW_MS:-1500}") button=$preview
      elif ((RANDOM % 2)); then
        delay=$(random_ms 200) button=$wizard_finish
      else
        delay=$(random_ms "${KILL_FINISH_MS:-1000}") button=$wizard_finish
      fi
      ud click "$sheet" $button > /dev/null
    else
      why="the options page: $(tr '\n' ' ' < "$out/drive.txt")"
      delay=0
    fi
    sleep "$(seconds "$delay")"
  else
    delay=0
  fi
  [ -n "$why" ] && driving=$((driving + 1))
  if ! kill -9 "$faxdesk" 2> /dev/null; then
    why="${why:+$why; }faxdesk had ended by itself before the kill"
  fi
  wait "$faxdesk" 2> /dev/null || true
  forget_pid "$faxdesk"
  kills=$((kills + 1))
  cp "$root/work/faxdesk.log" "$out/faxdesk-$tag.log"

  restart=$(date +%s%N)
  start_desk
  settle
  check=$("$py" "$repo/tools/demo/unnamed_files.py" files "$data" "$restart" "$out/known.txt")
  unnamed=$(grep -c '^unnamed' <<< "$check" || true)
  new=$(jobs | awk -v b="$before" '$1 > b')
  count=$(grep -c . <<< "$new" || true)
  case $count in
    0) unqueued=$((unqueued + 1)) ;;
    1) queued=$((queued + 1)) ;;
    *) twice=$((twice + 1)) ;;
  esac
  [ "$unnamed" -gt 0 ] && dirty=$((dirty + 1))
  files="$(grep '^named' <<< "$check" | cut -d' ' -f2) named, $unnamed unnamed${settled:+; $settled}"
  note "round $tag: $(basename "$document") to $recipient \"$contact\", cover $cover," \
    "kill $phase +$(seconds "$delay")s${why:+ [$why]}; jobs queued $count${new:+ ($(tr '\n' ';' <<< "$new"))}," \
    "files before the restart: $files"
  grep '^unnamed' <<< "$check" | sed 's/^/    /' | tee -a "$out/rounds.log" || true
done

note "kills $kills; submissions queued once $queued, not queued $unqueued, queued more than once $twice;" \
  "rounds whose restart found unnamed files $dirty; rounds whose driving stopped before the kill $driving"
note "the fax log at the end:"
jobs | sed 's/^/    /' | tee -a "$out/rounds.log"
echo "logs in $out"
[ "$dirty" = 0 ] && [ "$twice" = 0 ]
