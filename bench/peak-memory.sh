#!/usr/bin/env bash
# Peak resident memory of the device's programs over a long run against a short one, each on a fresh
# device: what a program keeps for ever shows as a peak that grows with the run's length.
#
#   app          `wait` of 10 minutes (short), 1, 7 and 30 device days (a reading every 20 s)
#   springboard  the tweak on; a battery event and a status-bar post every 10 device minutes, a lock and an
#                unlock every hour: 10 such steps (short) against a week of them (1,008)
#   settings     the tweak's pane: 20 row changes (short) against 10,000
#   webservice   100 requests (short) against 10,000, half battery statistics, half signed feedbacks
#
# Peaks are the kernel's high-water mark of the resident set of the program and what it runs, as GNU
# time reports it (the package "time"), in MB; growth is the long run's peak less the short run's.
#
#   bench/peak-memory.sh [PROGRAM...] [--tool TOOL]   all four unless named; TOOL is build/bin/tamsio-device
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(pwd)/build/bin/tamsio-device
programs=()
while [ $# -gt 0 ]; do
    case "$1" in
    --tool) tool=$2; shift 2 ;;
    app | springboard | settings | webservice) programs+=("$1"); shift ;;
    *) echo "usage: bench/peak-memory.sh [app|springboard|settings|webservice ...] [--tool TOOL]" >&2; exit 2 ;;
    esac
done
[ -x "$tool" ] || { echo "error: $tool is not built (scripts/build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "error: /usr/bin/time is missing (scripts/setup installs it)" >&2; exit 1; }
# In memory where it can be: the figures are the programs' memory, and the web service's log is written
# at every request.
shm=/dev/shm; [ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
folder=$(mktemp -d "$shm/tamsio-peak-memory-XXXXXX")
trap 'rm -rf "$folder"' EXIT

python3 - "$tool" "$folder" "${programs[@]}" <<'PYTHON'
import base64, concurrent.futures, hashlib, http.client, os, plistlib, shutil, signal, socket, ssl, subprocess, sys, threading, urllib.parse

tool, folder, wanted = sys.argv[1], sys.argv[2], sys.argv[3:] or ["app", "springboard", "settings", "webservice"]
count = 0

def fresh_device():
    global count
    count += 1
    root = os.path.join(folder, f"device-{count}")
    subprocess.run([tool, "--root", root, "init", "--quiet"], check=True, stdout=subprocess.DEVNULL)
    return root

def megabytes(kilobytes):
    return kilobytes / 1024

def measured(arguments):
    """The arguments run under GNU time, and the file it writes the peak (KB) to. A process's peak
    counts its parent's at the fork (Linux carries it over the exec), so the program is started by the
    small time rather than by this Python."""
    global count
    count += 1
    peak = os.path.join(folder, f"peak-{count}")
    return ["/usr/bin/time", "-o", peak, "-f", "%M", *arguments], peak

def read_peak(path):
    with open(path) as file:
        return int(file.read().split()[-1])

def run_host(command, script, prepare=None):
    """Runs a host with a script on a fresh device; its peak resident set in KB."""
    root = fresh_device()
    if prepare:
        subprocess.run([tool, "--root", root, *prepare[0]], input=prepare[1].encode(), check=True,
                       stdout=subprocess.DEVNULL)
    arguments, peak = measured([tool, "--root", root, *command])
    result = subprocess.run(arguments, input=script.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.exit(f"error: {' '.join(arguments)} exited with {result.returncode}:\n"
                 f"{result.stderr.decode(errors='replace')[-2000:]}")
    shutil.rmtree(root)
    return read_peak(peak)

def report(program, figures):
    short_name, short = figures[0]
    print(f"{program}: {short_name} {megabytes(short):.1f} MB", end="")
    for name, peak in figures[1:]:
        print(f", {name} {megabytes(peak):.1f} MB ({megabytes(peak - short):+.1f})", end="")
    print(flush=True)

def days(n):
    return "wait 7d\n" * (n // 7) + (f"wait {n % 7}d\n" if n % 7 else "")

def app():
    cases = [("10 minutes", "wait 10m\n"), ("1 day", days(1)), ("7 days", days(7)), ("30 days", days(30))]
    report("app", [(name, run_host(["app"], script + "quit\n")) for name, script in cases])

def springboard():
    def steps(count):
        script = ""
        for step in range(count):
            script += "battery-event\npost\n"
            if step % 6 == 5:
                script += "lock\nunlock\n"
            script += "wait 10m\n"
        return script + "quit\n"
    # The tweak on, with two items that average the current: time left and the mean current.
    tweak_on = (["settings"], "set enabled on\nset statusType 5\nset statusType2 9\nquit\n")
    report("springboard", [(f"{n} steps", run_host(["springboard"], steps(n), tweak_on)) for n in (10, 1008)])

def settings():
    changes = [("statusType", v) for v in range(0, 6)] + [("statusType2", v) for v in (-1, 3, 4)] \
        + [("hideBatterySymbol", "on"), ("hideBatterySymbol", "off"), ("hideBatterySymbol2", "on"),
           ("hideBatterySymbol2", "off")]
    def script(count):
        return "".join(f"set {changes[i % len(changes)][0]} {changes[i % len(changes)][1]}\n"
                       for i in range(count)) + "quit\n"
    report("settings", [(f"{n} changes", run_host(["settings"], script(n))) for n in (20, 10000)])

def webservice_run(requests):
    root = fresh_device()
    arguments, peak = measured([tool, "--root", root, "webservice", "--port", "0"])
    process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        line = process.stdout.readline().decode()
        if "listening on 127.0.0.1:" not in line:
            sys.exit(f"error: the web service did not start: {line}")
        port = int(line.split("127.0.0.1:")[1].split()[0])
        # What it prints per request is read away so that it never waits on a full pipe.
        threading.Thread(target=lambda: process.stdout.read(), daemon=True).start()
        with open(os.path.join(root, ".device/hosts.plist"), "rb") as file:
            names = list(plistlib.load(file))
        with open(os.path.join(root, "Applications/Tamsio_Ruzuz.app/Info.plist"), "rb") as file:
            service = plistlib.load(file).get("WebService", {})
        api = next((n for n in names if n.startswith("api.")), names[0])
        support = next((n for n in names if n.startswith("support.")), api)
        context = ssl.create_default_context(cafile=os.path.join(root, ".device/ca/ca.pem"))
        local = threading.local()

        class DeviceConnection(http.client.HTTPSConnection):
            # The device's names live in its host table, not in the machine's resolver.
            def connect(self):
                plain = socket.create_connection(("127.0.0.1", port), timeout=30)
                # Headers and body go in two sends: without this each request waits for a delayed ACK.
                plain.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                self.sock = context.wrap_socket(plain, server_hostname=self.host)

        def post(host, path, fields):
            body = urllib.parse.urlencode(fields)
            connections = local.__dict__.setdefault("connections", {})
            for attempt in (1, 2):
                connection = connections.get(host)
                if connection is None:
                    connection = connections[host] = DeviceConnection(host, port, context=context, timeout=30)
                try:
                    connection.request("POST", path, body,
                                       {"Content-Type": "application/x-www-form-urlencoded; charset=utf-8"})
                    answer = connection.getresponse()
                    text = answer.read()
                    if answer.status != 200:
                        raise RuntimeError(f"{path} answered {answer.status}: {text[:200]!r}")
                    return text
                except (http.client.HTTPException, ConnectionError, ssl.SSLError):
                    connection.close()
                    connections.pop(host, None)
                    if attempt == 2:
                        raise

        def b64(text):
            return base64.b64encode(text.encode()).decode()

        def md5(text):
            return hashlib.md5(text.encode()).hexdigest()

        def setting(name, default):
            return service.get(name) or default

        feedback_names = [
            ("FeedbackAppNameParameter", "f2db820a9bbcaf203a039892bd08db94"),
            ("FeedbackAppVersionParameter", "ef1d3b0e01f819e8ecd23cbbb1963eba"),
            ("FeedbackSystemVersionParameter", "b91fa789963f8a5e82ec0b4e976a4acf"),
            ("FeedbackSerialHashParameter", "ee93bf2fbe96d9b778d9c363ef134a5c"),
            ("FeedbackLocaleParameter", "b537bf58a8a6474b508e9bddcf34226e"),
            ("FeedbackModelParameter", "b0208a0718eb72fc304d0e940c9e7e9e"),
            ("FeedbackEmailParameter", "b2da5963390935dc6b5871c74e0691f4"),
            ("FeedbackMessageParameter", "e36874f7f793748b822f56e0f64be8a8"),
            ("FeedbackNameParameter", "ce7fd2eb5a63826a48c0d0b5d7e1252d"),
            ("FeedbackSendCopyParameter", "d95c4a2fdbca4a813bc87d0129f18df3"),
            ("FeedbackScreenshotParameter", "ca7eabda727c7d18883173e9578c5b8b"),
            ("FeedbackTimestampParameter", "e48f3a19b268dc29188693e237d9d132"),
            ("FeedbackSignatureParameter", "ce572697acfc3fee6e83e31b4b40e849"),
        ]
        key = setting("FeedbackSignatureKey", "5f3c8a1e9b2d4f60a7c1e3b5d9f28a4c")
        screenshot = b64("\x89PNG" + "x" * 4000)

        def request(index):
            if index % 2 == 0:
                fields = {f"field{n}": f"value {index} {n}" for n in range(12)}
                post(api, "/statistics/V2/updateBatteryData.php", fields)
                return
            email, stamp, system = f"owner{index}@example.org", str(1700000000 + index), "13.3"
            values = ["Tamsio", "2.4.1", system, md5(str(index)), "en_US", "iPhone10,3", email,
                      f"Message {index}: " + "the battery drains " * 20, "Owner", "0", screenshot, stamp,
                      md5(b64(system) + key + b64(md5(email)) + b64(md5(stamp)))]
            fields = {setting(name, default): value for (name, default), value in zip(feedback_names, values)}
            if post(support, "/tamsio/V1/sendSupportMail.php", fields) != b"success":
                raise RuntimeError("the web service refused a feedback's signature")

        # Four clients at once: the service answers each connection in turn, and one client alone spends
        # most of its time waiting for the answer's last bytes.
        with concurrent.futures.ThreadPoolExecutor(4) as clients:
            list(clients.map(request, range(requests)))
        with open(os.path.join(root, ".device/webservice.log"), "rb") as file:
            logged = sum(1 for _ in file)
        if logged != requests:
            raise RuntimeError(f"the web service logged {logged} requests of {requests}")
    finally:
        # time waits with SIGINT ignored: the service itself is interrupted, as a person stops it.
        with open(f"/proc/{process.pid}/task/{process.pid}/children") as file:
            for child in file.read().split():
                os.kill(int(child), signal.SIGINT)
        process.wait()
    shutil.rmtree(root)
    return read_peak(peak)

def webservice():
    report("webservice", [(f"{n} requests", webservice_run(n)) for n in (100, 10000)])

for program in wanted:
    {"app": app, "springboard": springboard, "settings": settings, "webservice": webservice}[program]()
PYTHON
