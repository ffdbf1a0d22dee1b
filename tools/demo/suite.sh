# The suite's pieces as scripts/demo and scripts/try start them, in a scratch system root: a cupsd
# of its own with the fax queue made by the installed set-up command, the server with emulated
# modems and far fax machines, a phone book, and faxdesk driven through uidrive. Sourced, not run.
#
# The caller sets: repo (the checkout), build (a build folder whose programs are used), root (an
# empty scratch folder), and calls suite_init first. Every process started here is listed in
# suite_pids and ended by suite_stop.

suite_pids=()

# The system root and the user's home both lie in the scratch folder, so nothing of the machine or
# of the user running this is read or changed.
suite_init() {
  bin=$build/bin
  mkdir -p "$root"/{machine,user,run,tmp,work,home}
  # cupsd runs the fax queue's filter as its own user, which must reach the installed filter (so
  # the folders above the root must let others through, as /tmp does).
  chmod 755 "$root"
  export VENDRIX_ROOT=$root VX_MODULE_PATH=$build/modules HOME=$root/home TMPDIR=$root/tmp
  unset XDG_CONFIG_HOME XDG_DATA_HOME
  # The office program that prints documents to fax skips its self-test in a profile it knows.
  "$repo/tools/testmain/seed-office-profile" "$HOME/.config/libreoffice/4"
  data="$root/user/Application Data/Halvyn"
  mkdir -p "$data"
}

suite_stop() {
  local p
  for p in "${suite_pids[@]}"; do kill "$p" 2> /dev/null || true; done
  for p in "${suite_pids[@]}"; do
    # A program that ignores the request is not left behind.
    for _ in $(seq 50); do kill -0 "$p" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$p" 2> /dev/null || true
    wait "$p" 2> /dev/null || true
  done
  suite_pids=()
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
suite_wait() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
  "$@" > /dev/null 2>&1
}

# The build installed as a machine gets it, into the scratch root's prefix. The installed programs
# keep their machine-wide data in <prefix>/var/lib/vendrix; it is made the scratch root's machine
# folder, so the installed print path and the programs of the build share one port list.
suite_install() {
  prefix=$root/prefix
  cmake --install "$build" --prefix "$prefix" > "$root/work/install.log" 2>&1 || {
    cat "$root/work/install.log"
    return 1
  }
  chmod 755 "$prefix"
  mkdir -p "$prefix/var/lib"
  ln -sfn "$root/machine" "$prefix/var/lib/vendrix"
}

# A cupsd of our own: its server root in the scratch folder, listening on a socket there, with
# the system's filters and a backend folder of its own. Its jobs' programs get the scratch system
# root (the backend reaches the running faxdesk through it) and nothing else of our environment.
suite_start_cupsd() {
  if ! runuser -u lp -- test -x "$root" 2> /dev/null; then
    echo "CUPS's own user cannot reach $root, where the fax queue's filter is installed: choose a" \
      "TMPDIR that other users may pass through (such as /tmp)" >&2
    return 1
  fi
  cups=$root/cups
  mkdir -p "$cups"/{bin/backend,spool,cache,state,tmp,log}
  chmod 755 "$cups"
  chmod 1777 "$cups/tmp"
  local d
  for d in daemon filter driver notifier; do ln -s "/usr/lib/cups/$d" "$cups/bin/$d"; done
  cat > "$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel info
Browsing Off
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$cups/cups-files.conf" <<CONF
ServerBin $cups/bin
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
Printcap $cups/printcap
User lp
Group lp
SystemGroup root
SetEnv VENDRIX_ROOT $root
CONF
  # The sanitizers' options of a test run, and the symbolizer their reports name functions with,
  # reach the filters and the backend the same way; so does a headless run's VX_DISPLAY=none, for
  # the clients the backend starts.
  local name
  for name in ASAN_OPTIONS UBSAN_OPTIONS ASAN_SYMBOLIZER_PATH UBSAN_SYMBOLIZER_PATH VX_DISPLAY; do
    [ -n "${!name:-}" ] && echo "SetEnv $name ${!name}" >> "$cups/cups-files.conf"
  done
  # The root in its own environment only names it as the demonstration's (see tools/demo/tests).
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 VENDRIX_ROOT="$root" \
    /usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" 2> "$root/work/cupsd.err" &
  suite_pids+=($!)
  export CUPS_SERVER=$cups/cups.sock
  suite_wait 200 test -S "$CUPS_SERVER" && suite_wait 100 lpstat -r || return 1
  # The machine's own printer, its default: the client makes the fax queue the default only while
  # it prints a document to it, and puts this one back. (CUPS takes file:///dev/null as the one
  # file device it allows without FileDevice.)
  lpadmin -p Office -E -v file:///dev/null -D "Office printer" && lpadmin -d Office
}

# The fax queue, made by the installed set-up command as an administrator makes it.
suite_print_setup() {
  "$prefix/sbin/vendrix-print-setup" --cups-serverbin "$cups/bin" 2>&1
}

# A phone book in the user's contact folder, one vCard file an entry as khard keeps it: three
# contacts and one group, and khard's own configuration naming the folder.
suite_phone_book() {
  contacts=$root/user/contacts
  mkdir -p "$contacts" "$HOME/.config/khard"
  card() {  # uid, name, company, fax
    cat > "$contacts/$1.vcf" <<VCF
BEGIN:VCARD
VERSION:4.0
UID:urn:uuid:$1
FN:$2
N:${2#* };${2%% *};;;
ORG:$3
TEL;TYPE=home,fax:$4
END:VCARD
VCF
  }
  card 0b5e6c1e-0001-4d6a-9c1b-3f2a00000001 "Ann Example" "Example Ltd" "555 1234"
  card 0b5e6c1e-0002-4d6a-9c1b-3f2a00000002 "Bruno Sample" "Sample Works" "555 2345"
  card 0b5e6c1e-0003-4d6a-9c1b-3f2a00000003 "Chloe Tester" "Tester and Sons" "555 3456"
  cat > "$contacts/0b5e6c1e-0004-4d6a-9c1b-3f2a00000004.vcf" <<'VCF'
BEGIN:VCARD
VERSION:4.0
UID:urn:uuid:0b5e6c1e-0004-4d6a-9c1b-3f2a00000004
KIND:group
FN:Branch Office
N:Branch Office;;;;
MEMBER:urn:uuid:0b5e6c1e-0002-4d6a-9c1b-3f2a00000002
END:VCARD
VCF
  cat > "$HOME/.config/khard/khard.conf" <<CONF
[addressbooks]
[[phonebook]]
path = $contacts
[general]
editor = /bin/false
merge_editor = /bin/false
CONF
}

# The scanner: SANE's test scanner, configured by tools/demo/sane to scan a grid of squares (its
# own default is a solid black page), for faxdesk's scans and the device monitor's alike; and a
# fake scanner device on USB for the device monitor, whose scan button scans with it. Call before
# starting faxdesk and the monitor.
suite_scanner() {
  export SANE_CONFIG_DIR=$repo/tools/demo/sane VX_SCAN_DEVICE=test
  scanner_devices=$root/machine/devices.list
  printf 'usb-1\tVorn K31\tUSB1\n' > "$scanner_devices"
  printf '[Config]\n10000=R88\n10001=K31\n10002=SOFTWARE\\Vendrix\\Vorn\n' > "$root/machine/kestzanf.ini"
  export VX_NQS_FAKE=$scanner_devices
}

# The device monitor kestrune over the fake device (suite_scanner first), its process in $monitor.
# Extra arguments go to its environment (VX_DISPLAY=none keeps its tray icon off $DISPLAY).
suite_start_monitor() {
  env "$@" "$bin/kestrune" > "$root/work/kestrune.log" 2>&1 &
  monitor=$!
  suite_pids+=($monitor)
}

# The report the scanner device sends when its scan button is pressed: a grey scan of 4 x 6 inches
# at 75 dpi of the area under the lid, into the user's Scanned folder.
suite_scan_button_command() {
  echo "/usr/bin/python3 -c 'import socket; s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM); s.sendto(b\"report usb-1\\t0100810000000100\", \"$scanner_devices.sock\")'"
}

# The server's profile: COM1 and COM3 send on class 1 modems, COM2 receives on a class 2.0 one.
suite_server_profile() {
  cat > "$data/sarvane.INI" <<'INI'
[FaxGeneral]
AutoReceive=ON
RingCount=1
ReceiveID=VENDRIX DEMO
[Port1]
Send=1
Class1=1
[Port2]
Receive=1
Class20=1
[Port3]
Send=1
Class1=1
INI
}

# A class 1 modem on COM$1 whose line leads to spandsp's fax terminal, which receives into $2
# (each call replaces the file) and answers as $3; $4 calls at most.
# A far fax machine on COM$1 receiving into $2 as station $3, for up to $4 calls; $5 limits its
# time in seconds (none: it stays on its line until suite_stop ends it, as a session by hand needs).
suite_far_machine() {
  "$bin/modemsim" --port "$1" --receive "$2" --ident "$3" --calls "$4" --timeout "${5:-0}" 2> "$root/work/modemsim$1.log" &
  suite_pids+=($!)
}

# COM2's class 2.0 modem; when $1 names a fax file, a fax machine on its line calls in with it.
suite_caller() {
  mkdir -p "$root/work/c2"
  local call=()
  [ -n "${1:-}" ] && call=(--ring --far-tiff "$1")
  "$bin/c2sim_modem" --port 2 --classes "0,2,2.0" --relay "$root/work/c2" "${call[@]}" \
    --csi "CALLER ON COM2" > "$root/work/c2sim.log" 2>&1 &
  suite_pids+=($!)
}

suite_wait_ports() {
  local port
  for port in "$@"; do suite_wait 100 test -e "$root/machine/serial/COM$port" || return 1; done
}

# sarvane in the background; arguments go to its environment (VX_DISPLAY=none keeps its tray icon
# off $DISPLAY).
suite_start_server() {
  env "$@" "$bin/sarvane" /D /L "$root/work/sarvane.log" /H 2> "$root/work/sarvane.err" &
  server=$!
  suite_pids+=($server)
  suite_wait 300 "$bin/tolvexctl" devices
}

# The installed faxdesk (suite_install first) with the uidrive agent awake, its process in
# $faxdesk; returns once the agent answers (a first start shows the sender's information dialog
# before the main window). It runs as a user's would, on the installation's modules: what it finds
# in the system's folders (the address book, the scanner manager, the event sounds, the stock
# cover pages) it makes itself. Extra arguments go to its environment (VX_DISPLAY=none keeps it off
# $DISPLAY, where it shows by itself as any desktop program does).
suite_start_faxdesk() {
  suite_start_faxdesk_for_a_person VX_UIDRIVE=1 "$@"
  suite_wait 600 "$bin/uidrive" idle "$faxdesk" --timeout 1
}

# The installed faxdesk as a person runs it, without the uidrive agent (which answers menus and
# file dialogs itself, so a person's clicks would open none), its process in $faxdesk; returns at
# once. Arguments as for suite_start_faxdesk.
suite_start_faxdesk_for_a_person() {
  env -u VX_MODULE_PATH "$@" "$prefix/bin/faxdesk" > "$root/work/faxdesk.log" 2>&1 &
  faxdesk=$!
  suite_pids+=($faxdesk)
}
