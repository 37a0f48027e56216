#!/bin/bash
# nimbrel fetch and install URL against a test server (fetch_server.py) on
# 127.0.0.1: what it stores, what it refuses and with which text, what a
# fault of the server leaves, a fetch that goes on after a kill; and the
# page's /api/fetch, run as a job.
set -u
. "$NIMBREL_SOURCE/tests/check.sh"
cli=$(box_kernel nimbrel)
# Five ports in a row, port to port + 4.
port=$("$NIMBREL_SOURCE/scripts/free-port" 5)
s=/tmp/s d=/tmp/srv url=http://127.0.0.1:$port
# A small store, so that a large file meets its floor of free space.
mkdir -p $s $d && mount -t tmpfs -o size=128m tmpfs $s
"$NIMBREL_SOURCE/scripts/make-demo-store" $s >/dev/null
"$NIMBREL_SOURCE/scripts/make-image" --size 3000 $d/a.img >/dev/null
(cd $d && md5sum a.img >a.img.md5 && sha256sum a.img >a.img.sha256)
cp $d/a.img $d/bad.img && echo "0123456789abcdef0123456789abcdef  bad.img" >$d/bad.img.md5
head -c 100000 /dev/urandom >$d/noise.img
truncate -s 200M $d/huge.img
truncate -s 3G $d/over.img
python3 "$NIMBREL_SOURCE/tests/fetch_server.py" $d $port &
server=$!
python3 "$NIMBREL_SOURCE/tests/fetch_server.py" --full $((port + 4)) &
full=$!
trap 'kill $server $full $serve 2>/dev/null' EXIT
serve=
wait_until curl -sf -o /dev/null $url/files/a.img.md5
export NIMBREL_FETCH_TIMES=2,2

# fetch ARGS...: sets out, err and status.
fetch() {
    out=$("$cli" --store $s fetch "$@" 2>/tmp/fetch.err)
    status=$?
    err=$(cat /tmp/fetch.err)
}
said() { [ "$status" = "$1" ] && has "$out$err" "$2" || { echo "got $status: $out$err" >&2; false; }; }
leftovers() { ls -A $s | grep '^\.fetch-'; }
partial() { ls -A $s | grep -xE '\.fetch-[0-9a-f]{16}'; }
same() { cmp -s $d/a.img "$s/$1"; }

fetch $url/files/a.img
check "a fetch: stored whole, its checksum files beside it" eval 'said 0 "fetched a.img from $url/files/a.img" &&
    same a.img && cmp -s $d/a.img.md5 $s/a.img.md5 && cmp -s $d/a.img.sha256 $s/a.img.sha256 && ! leftovers'
check "it is listed as an image file" has "$("$cli" --store $s images)" "a.img"
fetch $url/files/a.img
check "a second fetch of a name there: refused, nothing replaced" eval 'said 2 "file already in the store: a.img: give the fetch another name" && same a.img'
out=$("$cli" --store $s install $url/files/a.img 2>&1)
status=$?
check "install URL of a file there: refused, naming the install of the one there" said 2 \
    "file already in the store: a.img: to install the one there: nimbrel install a.img"
rm $s/a.img $s/a.img.md5 $s/a.img.sha256

# The cases that store a file under a name: the URL, the NAME given, what it is stored as.
while IFS='|' read -r what path name stored; do
    fetch "$url$path" $name
    check "$what: stored as $stored" eval 'said 0 "fetched $stored from" && same $stored && ! leftovers'
done <<'TABLE'
five redirects|/redirect/5/a.img|r.img|r.img
no length: read to the connection's end|/files/a.img?nolength|n.img|n.img
the server's name (Content-Disposition)|/files/a.img?disposition=d.img||d.img
a weak ETag|/files/a.img?weak|w.img|w.img
TABLE

# The cases refused or failed, nothing stored: the URL, the status and text.
while IFS='|' read -r what path expect; do
    before=$(ls -A $s)
    fetch "$path"
    check "$what: $expect" eval 'said ${expect%% *} "${expect#* }" && [ "$(ls -A $s)" = "$before" ]'
done <<TABLE
a redirect loop|$url/loop|1 more than 5 redirects from $url/loop
six redirects|$url/redirect/6/a.img|1 more than 5 redirects
a redirect to file:|$url/toscheme|2 redirect to file:///etc/passwd refused: only http and https URLs, not file:
another scheme|ftp://127.0.0.1/a.img|2 only http and https URLs, not ftp:
a space in the URL|$url/files/a b.img|2 URL with a space, control or non-ASCII character
port 0|http://127.0.0.1:0/a.img|2 the URL's port must be 1..65535
port 70000|http://127.0.0.1:70000/a.img|2 the URL's port must be 1..65535
no host|http:///a.img|2 no valid host in the URL
a connection never accepted|http://127.0.0.1:$((port + 4))/a.img|1 could not connect to 127.0.0.1:$((port + 4)) within 2 s
a port nobody listens on|http://127.0.0.1:$((port + 1))/a.img|1 could not connect to 127.0.0.1:$((port + 1))
no answer to the request|$url/hang|1 no answer from 127.0.0.1:$port within 2 s
a missing file|$url/files/none.img|1 the server answered 404
a name with ..|$url/files/a.img?disposition=../evil.img|2 file name with / or ..
a checksum file's name|$url/files/a.img.md5|2 no image file (a checksum file's name): a.img.md5
the server's checksum differs|$url/files/bad.img|1 image file is damaged: bad.img differs from the server's bad.img.md5
no image file|$url/files/noise.img|1 not an image file
more than the free space and its floor|$url/files/huge.img|2 no Space
more than 2 GB|$url/files/over.img|2 file larger than 2048 MB
more bytes than said|$url/files/a.img?more|1 the server sent more than the
TABLE
# https: refused, naming why, where the build has no TLS (the box's);
# elsewhere against a server of its own certificate, which the fetch trusts
# only when told to (SSL_CERT_FILE), and only for the address it names.
fetch https://127.0.0.1:1/a.img
if has "$err" "no TLS library"; then
    check "https on a build without TLS: refused, saying why" said 2 \
        "https is not supported by this build: it has no TLS library (https://127.0.0.1:1/a.img)"
else
    openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -days 1 \
        -keyout /tmp/tls.pem -out /tmp/cert.pem 2>/dev/null && cat /tmp/cert.pem >>/tmp/tls.pem
    python3 "$NIMBREL_SOURCE/tests/fetch_server.py" $d $((port + 3)) /tmp/tls.pem &
    tls=$!
    wait_until curl -sf --cacert /tmp/cert.pem -o /dev/null https://127.0.0.1:$((port + 3))/files/a.img.md5
    fetch https://127.0.0.1:$((port + 3))/files/a.img
    check "https: a certificate nobody vouches for, refused" eval 'said 1 "TLS with 127.0.0.1 failed: its certificate is not trusted" &&
        ! leftovers'
    fetch https://localhost:$((port + 3))/files/a.img
    check "https: a certificate for another name, refused" said 1 "TLS with localhost failed: its certificate is not trusted"
    out=$(SSL_CERT_FILE=/tmp/cert.pem "$cli" --store $s fetch https://127.0.0.1:$((port + 3))/files/a.img t.img 2>&1)
    status=$?
    check "https: fetched whole, checked against its checksum files" eval 'said 0 "fetched t.img from https://" && same t.img &&
        has "$out" "checked against t.img.sha256"'
    kill $tls
fi
check "nothing went outside the store" eval '[ ! -e /tmp/evil.img ] && [ ! -e $d/../evil.img ]'
start=$(date +%s)
fetch $url/files/huge.img?nolength
check "no length: stopped at the store's floor of free space, removed" eval 'said 1 \
    "the store'"'"'s free space reached its floor of 20000 kB" && ! leftovers &&
    [ "$(df -k --output=avail $s | tail -1)" -gt 20000 ]'

# Faults that keep what came for the next fetch of the same URL.
while IFS='|' read -r what path expect; do
    fetch "$url$path"
    check "$what: $expect, kept" eval 'said 1 "$expect" && has "$err" "run the same fetch again to go on" &&
        [ -n "$(partial)" ] && [ ! -e $s/a.img ]'
    rm -f $s/.fetch-*
done <<TABLE
a body cut half-way|/files/a.img?cut|fetch incomplete: the server sent
a stall|/files/a.img?stall|fetch incomplete: no data from 127.0.0.1:$port for 2 s
a length that promises more|/files/a.img?less|fetch incomplete: the server sent
TABLE

# Killed half-way (the server slowed), then again: it asks for the rest.
# kill_midway NAME: a fetch of /files/a.img as NAME, killed once its record is there.
kill_midway() {
    echo 300 >$d/.throttle
    "$cli" --store $s fetch $url/files/a.img "$1" >/dev/null 2>&1 &
    wait_until eval 'ls $s/.fetch-*.record >/dev/null 2>&1'
    sleep 0.5
    kill -9 $! && wait $! 2>/dev/null
    rm $d/.throttle
    : >$d/.log
}
kill_midway k.img
kept=$(sed -n 4p $s/.fetch-*.record)  # the bytes the record vouches for
fetch $url/files/a.img k.img
check "killed, then fetched again: it went on from the bytes kept" eval 'said 0 "fetched k.img" && same k.img &&
    [ "${kept:-0}" -gt 0 ] && grep -q "range=bytes=$kept- if-range=\"" $d/.log && grep -qx "status 206 from $kept" $d/.log && ! leftovers'
echo 300 >$d/.throttle
"$cli" --store $s fetch $url/files/a.img s.img 2>/tmp/int.err &
wait_until eval 'ls $s/.fetch-*.record >/dev/null 2>&1'
kill -INT $!
wait $!
status=$?
rm $d/.throttle
check "Ctrl-C: stopped, what came kept for the next fetch" eval '[ $status = 1 ] && [ -n "$(partial)" ] &&
    grep -q "fetch interrupted; run the same fetch again to go on" /tmp/int.err'
rm $s/.fetch-*
# Ctrl-C while the fetch waits on a silent server, under limits of a
# minute: it stops then, not at the limit. Each is sent once the fetch waits
# (READY holds); a stalled body's first half has come a second before.
# The full server's own sockets wait to connect too: only the fetch's count.
connecting() { ss -Htnp state syn-sent "dport = :$((port + 4))" | grep -q "pid=$fetching,"; }
asked() { ss -Htnp state established "dport = :$port" | grep -q "pid=$fetching,"; }
stalled() { asked && sleep 1; }
while IFS='|' read -r what path ready expect; do
    NIMBREL_FETCH_TIMES=60,60 "$cli" --store $s fetch "$path" stop.img 2>/tmp/int.err &
    fetching=$!
    wait_until $ready
    kill -INT $fetching
    for _ in $(seq 100); do kill -0 $fetching 2>/dev/null || break; sleep 0.1; done
    ended=$(kill -0 $fetching 2>/dev/null || echo yes)
    kill -9 $fetching 2>/dev/null
    wait $fetching
    status=$?
    check "Ctrl-C $what: stopped within 10 s, saying $expect" eval '[ "$ended" = yes ] && [ $status = 1 ] &&
        grep -qx "nimbrel: $expect" /tmp/int.err && [ ! -e $s/stop.img ] && { [ "$ready" != stalled ] || [ -n "$(partial)" ]; }'
    rm -f $s/.fetch-*
done <<TABLE
while it connects|http://127.0.0.1:$((port + 4))/a.img|connecting|fetch interrupted
before the answer|$url/hang|asked|fetch interrupted
in a stall of the body|$url/files/a.img?stall|stalled|fetch interrupted; run the same fetch again to go on: $url/files/a.img?stall
TABLE
kill_midway h.img
touch $d/.hang
NIMBREL_FETCH_TIMES=60,60 "$cli" --store $s fetch $url/files/a.img h.img 2>/tmp/int.err &
fetching=$!
wait_until asked
kill -INT $fetching && wait $fetching
status=$?
rm $d/.hang
check "Ctrl-C before the answer, bytes kept from before: they stay for the next fetch" eval '[ $status = 1 ] &&
    grep -qx "nimbrel: fetch interrupted; run the same fetch again to go on" /tmp/int.err && [ -n "$(partial)" ]'
rm $s/.fetch-*
kill_midway v.img
sed -i '3s/$/\r/' $s/.fetch-*.record  # a validator that would end the Range request's header early
fetch $url/files/a.img v.img
check "a record's validator with a control character: never sent, the file asked afresh" eval 'said 0 "fetched v.img" &&
    same v.img && [ "$(head -n 2 $d/.log | cut -d" " -f1-2 | paste -sd" ")" = "/files/a.img range=None status 200" ] &&
    ! leftovers'
kill_midway g.img
touch $d/.norange
fetch $url/files/a.img g.img
rm $d/.norange
check "a server that ignores the range: started afresh, whole" eval 'said 0 "fetched g.img" && same g.img &&
    grep -q "range=bytes=[1-9]" $d/.log && grep -qx "status 200 from 0" $d/.log && ! leftovers'

echo 1500 >$d/.throttle
out=$(script -qec "'$cli' --store $s fetch $url/files/a.img t2.img" /dev/null)
rm $d/.throttle
check "on a terminal: the share, speed and time left on a line redrawn; elsewhere nothing" eval 'printf "%s" "$out" |
    grep -qE "nimbrel: please wait !!! [0-9]+ % at [0-9.]+ MB/s \([0-9]+:[0-9]{2} left\)" &&
    has "$out" "$(printf "\r\033[Kfetched t2.img from")" && ! has "$err" "please wait"'
fetch "http://me:secret@127.0.0.1:$port/files/a.img" c.img
check "credentials: sent to the server, never printed nor logged" eval 'said 0 "fetched c.img from $url/files/a.img" &&
    grep -q "auth=Basic bWU6c2VjcmV0" $d/.log && ! has "$out$err" secret && ! grep -q secret $s/nimbrel.log'
# A password on the command line: hidden from ps once read. Under qemu-user
# /proc shows the emulator's own copy of the arguments, which the program
# cannot reach.
if [ "${NIMBREL_EMULATED:-0}" != 1 ]; then
    echo 300 >$d/.throttle
    "$cli" --store $s fetch "http://me:secret@127.0.0.1:$port/files/a.img" p.img 2>/dev/null &
    fetching=$!
    wait_until asked
    shown=$(tr '\0' ' ' </proc/$fetching/cmdline)
    kill $fetching && wait $fetching
    rm $d/.throttle $s/.fetch-*
    check "a password in the URL: hidden from ps while it runs" eval 'has "$shown" "http://me:******@127.0.0.1:$port/" &&
        ! has "$shown" secret'
fi
fetch $url/files/a.img?disposition=j.img --json
check "--json: the outcome as the other commands give it" eval 'said 0 "\"ok\":true" && has "$out" "\"status\":0"'
out=$("$cli" --store $s install "$url/files/a.img?disposition=i.img" --slot 4 --name Fetched 2>&1)
status=$?
check "install URL: fetched, then installed; the file kept" eval 'said 0 "fetched i.img" && has "$out" "installed Fetched into slot 4" &&
    has "$out" "image file i.img kept" && same i.img'

# The page: a job, followed as an installation is.
"$cli" --store $s serve --listen 127.0.0.1:$((port + 2)) >/tmp/serve.out 2>&1 &
serve=$!
served /tmp/serve.out
password=$(cat $s/nimbrel-web.password) page=http://127.0.0.1:$((port + 2))
token=$(curl -s -u "me:$password" $page/api/session | sed 's/.*"token":"\([a-z0-9]*\)".*/\1/')
post() { curl -s -u "me:$password" -H "X-Nimbrel-Token: $1" -H "Origin: ${origin-$page}" -d "$2" $page/api/fetch; }
check "the page: no fetch without the token" has "$(post wrong "{\"url\":\"$url/files/a.img\",\"name\":\"p.img\"}")" \
    "no valid session token"
check "the page: no fetch from another site" has "$(origin=http://evil post $token "{\"url\":\"$url/files/a.img\"}")" \
    "request from another site"
check "the page: a fetch started as a job" has "$(post $token "{\"url\":\"$url/files/a.img\",\"name\":\"p.img\"}")" \
    "fetch started"
check "the page: its outcome polled" wait_until eval 'curl -s -u "me:$password" $page/api/progress |
    grep -q "\"message\":\"fetched p.img from $url/files/a.img"'
check "the page: stored whole" same p.img
finish
