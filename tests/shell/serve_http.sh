#!/usr/bin/env bash
# vexa-serve answers real HTTP requests with the right status, type and bytes.
# usage: serve_http.sh <vexa-serve>
set -uo pipefail
serve=$1
out=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$out"' EXIT

start() {  # starts vexa-serve --port 0 with the given further arguments; sets pid, port and base
  rm -f "$out/address"
  "$serve" --port 0 "$@" >"$out/address" &
  pid=$!
  for _ in $(seq 50); do [ -s "$out/address" ] && break; sleep 0.1; done
  address=$(head -1 "$out/address")
  [[ $address =~ ^http://vexa\.localhost:([0-9]+)/$ ]] || { echo "bad address line: $address"; exit 1; }
  port=${BASH_REMATCH[1]}
  base="http://127.0.0.1:$port"
}
start
failures=0

"$serve" --list >"$out/list"
size_of() { awk -F'\t' -v p="$1" '$1 == "file" && $2 == p { print $3 }' "$out/list"; }

# target | status | content type | expected body (a bundle path, or the literal text "Not found")
cases=(
  "/|200|text/html|index.html"
  "//|200|text/html|index.html"
  "/index.html?v=2|200|text/html|index.html"
  "/index.html/|200|text/html|index.html"
  "/assets//hero.png|200|image/png|assets/hero.png"
  "/manifest.webmanifest|200|application/manifest+json|manifest.webmanifest"
  "/fonts/barlow-condensed-latin-900-italic.woff2|200|font/woff2|fonts/barlow-condensed-latin-900-italic.woff2"
  "/fonts/inter-license.txt|200|text/plain|fonts/inter-license.txt"
  "/INDEX.HTML|404|text/plain|Not found"
  "/index%2Ehtml|404|text/plain|Not found"
  "/nothing.txt|404|text/plain|Not found"
  "/assets|404|text/plain|Not found"
  "/assets/|404|text/plain|Not found"
  "/./index.html|404|text/plain|Not found"
  "/../index.html|404|text/plain|Not found"
)
check() {  # label, status, type, body file, expected status, type, body
  local label=$1 got_status=$2 got_type=$3 body=$4 want_status=$5 want_type=$6 want=$7
  if [ "$got_status" != "$want_status" ] || [ "$got_type" != "$want_type" ]; then
    echo "FAIL $label: got $got_status $got_type, want $want_status $want_type"; failures=$((failures + 1)); return
  fi
  if [ "$want" = "Not found" ]; then
    [ "$(cat "$body")" = "Not found" ] || { echo "FAIL $label: body $(head -c 40 "$body")"; failures=$((failures + 1)); }
  elif [ "$(stat -c %s "$body")" != "$(size_of "$want")" ]; then
    echo "FAIL $label: $(stat -c %s "$body") bytes, $want has $(size_of "$want")"; failures=$((failures + 1))
  fi
}
for c in "${cases[@]}"; do
  IFS='|' read -r target want_status want_type want <<<"$c"
  read -r status type < <(curl -s --path-as-is -o "$out/body" -w '%{http_code} %{content_type}\n' "$base$target")
  check "GET $target" "$status" "$type" "$out/body" "$want_status" "$want_type" "$want"
done

# Method, headers and body play no part.
read -r status type < <(curl -s -X POST --data-binary 'hello' -H "Host: localhost:$port" -H 'X-Extra: 1' \
  -o "$out/body" -w '%{http_code} %{content_type}\n' "$base/main.js")
check "POST /main.js" "$status" "$type" "$out/body" 200 text/javascript main.js
cmp -s "$out/body" <(curl -s "$base/main.js") || { echo "FAIL POST body differs from GET"; failures=$((failures + 1)); }

# Only the names a browser keeps on this machine, with this port, are served:
# any other Host is how a DNS-rebinding page would reach the server.
# Host | status | why
hosts=(
  "localhost:$port|200|localhost"
  "vexa.localhost:$port|200|the address the server prints"
  "LocalHost:$port|200|names in any case"
  "127.0.0.1:$port|200|the IPv4 loopback"
  "[::1]:$port|200|the IPv6 loopback"
  "evil.example:$port|421|a foreign name"
  "evil.example|421|a foreign name, no port"
  "localhost.evil.example:$port|421|localhost only as a prefix"
  "evillocalhost:$port|421|localhost only as a suffix of a label"
  "127.0.0.2:$port|421|another loopback address, not one the server printed"
  "localhost|421|no port: port 80"
  "localhost:$((port + 1))|421|another port"
)
for c in "${hosts[@]}"; do
  IFS='|' read -r host want why <<<"$c"
  got=$(curl -s -o /dev/null -w '%{http_code}' -H "Host: $host" "$base/")
  [ "$got" = "$want" ] || { echo "FAIL Host $host ($why): got $got, want $want"; failures=$((failures + 1)); }
done

# The bytes are the embedded file's bytes.
source_dir=$(cd "$(dirname "$0")/../../web" && pwd)
curl -s -o "$out/hero" "$base/assets/hero.png"
cmp -s "$out/hero" "$source_dir/assets/hero.png" || { echo "FAIL hero.png bytes differ"; failures=$((failures + 1)); }
# The typefaces are the npm font package's own files, copied in by the build.
font=inter-latin-800-normal.woff2
curl -s -o "$out/font" "$base/fonts/$font"
cmp -s "$out/font" "$source_dir/../node_modules/@fontsource/inter/files/$font" || { echo "FAIL $font bytes differ"; failures=$((failures + 1)); }

# Hostile heads each get a clear 4xx and the server keeps serving.
raw() {  # sends stdin as one request, prints the first line of the answer
  timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; cat >&3; head -1 <&3 | tr -d '\r'"
}
# request head (printf format) | expected status line | why
hostile=(
  'NOT A REQUEST\r\n\r\n|HTTP/1.1 400 Bad Request|no version'
  'POST /main.js HTTP/1.1\r\nHost: a\r\nContent-Length: -5\r\n\r\n|HTTP/1.1 400 Bad Request|negative length'
  'POST /main.js HTTP/1.1\r\nHost: a\r\nContent-Length: 18446744073709551615\r\n\r\n|HTTP/1.1 413 Payload Too Large|length 2^64-1'
  'POST /main.js HTTP/1.1\r\nHost: a\r\nContent-Length: 16777217\r\n\r\n|HTTP/1.1 413 Payload Too Large|one byte over the cap'
  'POST /main.js HTTP/1.1\r\nHost: a\r\nContent-Length: ten\r\n\r\n|HTTP/1.1 400 Bad Request|not a number'
  'POST /main.js HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx|HTTP/1.1 400 Bad Request|repeated length'
  'POST /main.js HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n|HTTP/1.1 411 Length Required|chunked body'
  'GET / HTTP/1.1\r\nHost: a\r\nA: b\r\n folded\r\n\r\n|HTTP/1.1 400 Bad Request|obsolete folding'
  # HTTP/1.1 as a careful server answers it. A malformed head is refused at
  # once: 400 here, where waiting out the 5 s would have given 408.
  'GET / HTTP/1.1\r\n\r\n|HTTP/1.1 400 Bad Request|HTTP/1.1 without Host'
  'GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n|HTTP/1.1 400 Bad Request|two Host lines'
  'GET / HTTP/1.1\r\nHost: a b\r\n\r\n|HTTP/1.1 400 Bad Request|a Host that is no host'
  'GET / HTTP/1.0\r\n\r\n|HTTP/1.1 200 OK|HTTP/1.0 needs no Host'
  'GET / HTTP/1.1\nHost: a\n\n|HTTP/1.1 400 Bad Request|a head in bare LFs'
  'GET / HTTP/1.1\r\nHost: a\n|HTTP/1.1 400 Bad Request|a bare LF, the head not yet complete'
  'GET / HTTP/1.9\r\nHost: a\r\n\r\n|HTTP/1.1 505 HTTP Version Not Supported|a minor version not spoken'
  'GET / HTTP/2.0\r\nHost: a\r\n\r\n|HTTP/1.1 505 HTTP Version Not Supported|HTTP/2 in an HTTP/1 line'
  'GET / HTTP/1.9\r\n|HTTP/1.1 505 HTTP Version Not Supported|the version refused before the headers'
  'get / HTTP/1.1\r\nHost: a\r\n\r\n|HTTP/1.1 501 Not Implemented|methods are case-sensitive'
  'BREW / HTTP/1.1\r\nHost: a\r\n\r\n|HTTP/1.1 501 Not Implemented|unknown method'
  'PUT /main.js HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\n\r\nx|HTTP/1.1 501 Not Implemented|a method not served'
  "HEAD / HTTP/1.1\\r\\nHost: localhost:$port\\r\\n\\r\\n|HTTP/1.1 200 OK|HEAD is served"
  'POST /main.js HTTP/1.1\r\nHost: a\r\nExpect: tea\r\nContent-Length: 1\r\n\r\n|HTTP/1.1 417 Expectation Failed|unknown expectation'
  'POST /main.js HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 16777217\r\n\r\n|HTTP/1.1 413 Payload Too Large|too large: refused, not continued'
  "POST /main.js HTTP/1.1\\r\\nHost: localhost:$port\\r\\nExpect: 100-continue\\r\\nContent-Length: 2\\r\\n\\r\\nok|HTTP/1.1 200 OK|the body sent already"
  'POST /main.js HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nok|HTTP/1.1 200 OK|HTTP/1.0 expectations are ignored'
)
for c in "${hostile[@]}"; do
  IFS='|' read -r request want why <<<"$c"
  # shellcheck disable=SC2059  # the request is the format
  got=$(printf "$request" | raw)
  [ "$got" = "$want" ] || { echo "FAIL $why: got '$got', want '$want'"; failures=$((failures + 1)); }
done
# Expect: 100-continue is answered with 100 before the body is sent, then with the page.
got=$(timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port
  printf 'POST /main.js HTTP/1.1\r\nHost: localhost:$port\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n' >&3
  IFS= read -r line <&3; IFS= read -r blank <&3; echo \"\$line\$blank\" | tr -d '\r'
  printf hello >&3; head -1 <&3 | tr -d '\r'" | paste -sd'|')
[ "$got" = "HTTP/1.1 100 Continue|HTTP/1.1 200 OK" ] || { echo "FAIL 100-continue: '$got'"; failures=$((failures + 1)); }
# HEAD gets the page's length and no body: every byte up to the server's
# close, read raw, since curl never reads a body after HEAD.
printf 'HEAD / HTTP/1.1\r\nHost: localhost:%s\r\n\r\n' "$port" |
  timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; cat >&3; cat <&3" >"$out/head"
blank_line=$(awk '$0 == "\r" { print NR; exit }' "$out/head")  # the one that ends the head
{ grep -qai "^content-length: $(size_of index.html)"$'\r'"\$" "$out/head" &&
  [ -n "$blank_line" ] && [ "$blank_line" = "$(wc -l <"$out/head")" ] &&
  [ "$(tail -c 2 "$out/head" | od -An -tx1 | tr -d ' \n')" = 0d0a ]; } ||
  { echo "FAIL HEAD /: $(stat -c %s "$out/head") bytes: $(head -c 300 "$out/head" | tr -d '\r' | paste -sd' ')"; failures=$((failures + 1)); }
# A head past 64 KiB is refused before its end arrives; a 1 MiB one still
# gets its 431 whole and then the server's close, not a reset, once the client
# has sent everything and reads.
got=$({ printf 'GET / HTTP/1.1\r\nX: '; head -c 66000 /dev/zero | tr '\0' a; } | raw)
[ "$got" = "HTTP/1.1 431 Request Header Fields Too Large" ] || { echo "FAIL long head: '$got'"; failures=$((failures + 1)); }
got=$({ printf 'GET / HTTP/1.1\r\nX: '; head -c 1048576 /dev/zero | tr '\0' a; } |
  timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; cat >&3 && cat <&3 >'$out/answer' && echo sent-and-read")
{ [ "$got" = sent-and-read ] && [ "$(head -1 "$out/answer" | tr -d '\r')" = "HTTP/1.1 431 Request Header Fields Too Large" ]; } ||
  { echo "FAIL 1 MiB head: '$got', '$(head -1 "$out/answer")'"; failures=$((failures + 1)); }
# A client that stalls halfway gets 408 once the exchange's 5 s are up; one
# that never sends a byte is dropped without an answer.
stall() {  # sends the printf format $1, keeps the connection open; prints the answer's first line and the seconds it took
  timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; printf '$1' >&3; start=\$SECONDS
    head -1 <&3 | tr -d '\r'; echo \$((SECONDS - start))" | paste -sd'|'
}
# Both at once: the server serves each connection on its own, and the wait is paid once.
stall 'GET / HTTP/1.1\r\n' > "$out/stalled" &
stalled=$!
got=$(stall '')
[[ $got =~ ^[4-6]$ ]] || { echo "FAIL silent client: '$got'"; failures=$((failures + 1)); }
wait "$stalled"
got=$(<"$out/stalled")
[[ $got =~ ^"HTTP/1.1 408 Request Timeout|"[4-6]$ ]] || { echo "FAIL stalled client: '$got'"; failures=$((failures + 1)); }
# Still serving, and a body within the cap still works.
read -r status type < <(head -c 100000 /dev/zero | curl -s -X POST --data-binary @- -o "$out/body" \
  -w '%{http_code} %{content_type}\n' "$base/main.js")
check "POST 100 kB to /main.js after the hostile ones" "$status" "$type" "$out/body" 200 text/javascript main.js

# SIGTERM stops it cleanly.
kill -TERM "$pid"
wait "$pid"; code=$?
[ "$code" = 0 ] || { echo "FAIL exit code after SIGTERM: $code"; failures=$((failures + 1)); }

# An overlay's files stand in for the bundle's at the same paths, typed as the
# bundle's; a file the bundle lacks is not served.
mkdir -p "$out/overlay/assets"
printf 'stand-in' >"$out/overlay/assets/hero.png"
printf 'extra' >"$out/overlay/extra.txt"
start --overlay "$out/overlay"
read -r status type < <(curl -s -o "$out/body" -w '%{http_code} %{content_type}\n' "$base/assets/hero.png")
[ "$status $type $(cat "$out/body")" = "200 image/png stand-in" ] || { echo "FAIL overlaid hero.png: $status $type"; failures=$((failures + 1)); }
read -r status type < <(curl -s -o "$out/body" -w '%{http_code} %{content_type}\n' "$base/")
check "GET / beside an overlay" "$status" "$type" "$out/body" 200 text/html index.html
read -r status type < <(curl -s -o "$out/body" -w '%{http_code} %{content_type}\n' "$base/extra.txt")
check "GET /extra.txt, only in the overlay" "$status" "$type" "$out/body" 404 text/plain "Not found"
kill -TERM "$pid"; wait "$pid"
# arguments | exit code | start of the first line on stderr | why
refusals=(
  "--port 0 --overlay $out/none|2|vexa-serve: overlay: not a folder|no such folder"
  "--port 0 --overlay|2|usage:|overlay without a folder"
  "--overlay $out/overlay|2|usage:|overlay without a port"
)
for c in "${refusals[@]}"; do
  IFS='|' read -r args want_code want why <<<"$c"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  timeout 5 "$serve" $args >/dev/null 2>"$out/err"; code=$?
  { [ "$code" = "$want_code" ] && [[ $(head -1 "$out/err") == "$want"* ]]; } ||
    { echo "FAIL $why: exit $code, '$(head -1 "$out/err")'"; failures=$((failures + 1)); }
done

[ "$failures" = 0 ] && echo "vexa-serve: all HTTP checks passed"
exit "$failures"
