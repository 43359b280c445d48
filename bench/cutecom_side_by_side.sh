#!/bin/bash
# LuTerm's receive figures next to those of Debian's CuteCom (package
# cutecom, used as a black box), same machine, same workload, same X server:
# a mebibyte of text (60 letters + CR LF a line) and one of random bytes,
# byte for byte those of build/bin/termui_receive_bench, written into a
# pseudo-terminal as fast as it takes them, and text paced at 11.5 kB/s for
# 5 s. CuteCom's figures come from /proc: processor time of the whole
# process and of its GUI thread (schedstat of its threads, before/after), the
# wall time from the first write until the writer is done, the line's input
# queue is empty and CuteCom has stopped working (its last busy 5 ms), peak
# RSS (VmHWM); the X server's processor time alongside. LuTerm's come from
# termui_receive_bench, run case by case offscreen and with
# QT_QPA_PLATFORM=xcb on the same display. CuteCom has no option to open its
# device on start: a session in its config file names the slave end at
# 115200 8N1 and xdotool presses its Open button (Alt+O).
#
# Run by hand (not part of CI), on a machine with Xvfb, openbox, xdotool,
# imagemagick and cutecom (apt-get install cutecom):
#   bench/cutecom_side_by_side.sh [BENCH_BINARY]
# BENCH_BINARY defaults to build/bin/termui_receive_bench. DISPLAY_NUM (62)
# names the X display: an Xvfb with openbox is started there unless one
# answers. CPUS (4,5) are the cores everything measured runs on; OUT (a new
# /tmp folder) receives CuteCom's screenshot and logs. Prints one table.
set -euo pipefail
BENCH=${1:-build/bin/termui_receive_bench}
DISPLAY_NUM=${DISPLAY_NUM:-62}
CPUS=${CPUS:-4,5}
OUT=${OUT:-$(mktemp -d /tmp/cutecom-side-by-side-XXXXXX)}
for tool in cutecom xdotool Xvfb openbox import taskset python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$BENCH" ] || { echo "missing: $BENCH (build the target termui_receive_bench)" >&2; exit 1; }
export DISPLAY=:$DISPLAY_NUM
started=()
cleanup() { for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    taskset -c "$CPUS" Xvfb "$DISPLAY" -screen 0 1280x1024x24 >"$OUT/xvfb.log" 2>&1 &
    started+=($!)
    XPID=$!
    for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >"$OUT/openbox.log" 2>&1 &
    started+=($!)
    sleep 1
fi
[ -n "${XPID:-}" ] || XPID=$(pgrep -n -f "^Xvfb $DISPLAY( |\$)" || true)
echo "output folder: $OUT"
taskset -c "$CPUS" python3 - "$BENCH" "$OUT" "${XPID:-0}" <<'PYTHON'
import fcntl, os, re, shutil, struct, subprocess, sys, tempfile, termios, threading, time, tty

BENCH, OUT, XPID = sys.argv[1], sys.argv[2], int(sys.argv[3])
MIB = 1 << 20


def mt19937(seed):
    """The outputs of std::mt19937 seeded with seed, as the bench draws them."""
    mt = [0] * 624
    mt[0] = seed & 0xFFFFFFFF
    for i in range(1, 624):
        mt[i] = (1812433253 * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i) & 0xFFFFFFFF
    while True:
        for i in range(624):
            y = (mt[i] & 0x80000000) | (mt[(i + 1) % 624] & 0x7FFFFFFF)
            mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
        for y in mt:
            y ^= y >> 11
            y ^= (y << 7) & 0x9D2C5680
            y ^= (y << 15) & 0xEFC60000
            yield y ^ (y >> 18)


def make_data(text, seed):
    """termui_receive_bench's MakeData: 60 letters + CR LF a line, or random bytes."""
    rng = mt19937(seed)
    out = bytearray(MIB)
    for i in range(MIB):
        if text:
            r = i % 62
            out[i] = 13 if r == 60 else 10 if r == 61 else 65 + next(rng) % 26
        else:
            out[i] = next(rng) & 0xFF
    return bytes(out)


def thread_cpu(pid, tid):
    """Processor seconds one thread has run (schedstat, nanoseconds)."""
    try:
        with open(f'/proc/{pid}/task/{tid}/schedstat') as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        return 0.0


def process_cpu(pid):
    """Processor seconds of all threads of a process."""
    try:
        return sum(thread_cpu(pid, tid) for tid in os.listdir(f'/proc/{pid}/task'))
    except OSError:
        return 0.0


def vm_hwm(pid):
    with open(f'/proc/{pid}/status') as f:
        return int(re.search(r'VmHWM:\s+(\d+)', f.read()).group(1))


class CuteCom:
    """CuteCom started in a fresh home with a session naming the slave end."""

    def __init__(self, tag):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.dev = os.ttyname(self.slave)
        self.home = home = tempfile.mkdtemp(prefix='cutecom-home-')
        os.makedirs(f'{home}/.config/CuteCom')
        with open(f'{home}/.config/CuteCom/CuteCom5.conf', 'w') as f:
            f.write('[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n'
                    f'1\\Device={self.dev}\n1\\FlowControl=0\n1\\OpenMode=3\n'
                    '1\\Parity=0\n1\\StopBits=1\n1\\autoReconnect=false\n'
                    '1\\name=Default\n1\\showCtrlCharacters=false\n'
                    '1\\showTimestamp=false\nsize=1\n')
        os.chmod(home, 0o700)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f'{home}/.config',
                   XDG_RUNTIME_DIR=home)
        self.log = open(f'{OUT}/cutecom-{tag}.log', 'w')
        self.proc = subprocess.Popen(['cutecom'], env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        try:
            self.press_open()
        except BaseException:
            self.proc.kill()
            raise

    def press_open(self):
        win = subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--pid', str(self.pid),
                              '--name', '^CuteCom - '], capture_output=True, text=True,
                             timeout=30).stdout.split()[0]
        subprocess.run(['xdotool', 'windowactivate', '--sync', win, 'key', 'alt+o'],
                       capture_output=True, timeout=10)
        if not self.wait_open(10):
            raise SystemExit(f'CuteCom did not open {self.dev}')
        # On a pseudo-terminal CuteCom shows a "Device Error" box
        # ("Inappropriate ioctl for device": no serial driver ioctls) and
        # receives while the box stands; its OK closes the port. So the box
        # is waited for, to be up before measuring, and left standing.
        try:
            subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--pid', str(self.pid),
                            '--name', '^Device Error$'], capture_output=True, timeout=5)
        except subprocess.TimeoutExpired:
            pass
        time.sleep(1.0)

    def wait_open(self, secs):
        end = time.monotonic() + secs
        while time.monotonic() < end:
            fds = f'/proc/{self.pid}/fd'
            for fd in os.listdir(fds):
                try:
                    if os.readlink(f'{fds}/{fd}') == self.dev:
                        return True
                except OSError:
                    pass
            time.sleep(0.05)
        return False

    def cpu(self):
        """Processor seconds of the process, of its GUI thread, of the X server."""
        return process_cpu(self.pid), thread_cpu(self.pid, self.pid), process_cpu(XPID) if XPID else 0.0

    def queued(self):
        return struct.unpack('i', fcntl.ioctl(self.slave, termios.FIONREAD, b'\0\0\0\0'))[0]

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        os.close(self.master)
        os.close(self.slave)
        self.log.close()
        shutil.rmtree(self.home)


def burst(cc, data):
    """Writes data as fast as the line takes it; returns CuteCom's figures."""
    done = []
    def writer():
        view = memoryview(data)
        while view:
            view = view[os.write(cc.master, view):]
        done.append(time.monotonic())
    c0 = cc.cpu()
    t0 = time.monotonic()
    w = threading.Thread(target=writer)
    w.start()
    last, last_busy = c0[0], t0
    while True:
        time.sleep(0.005)
        now = time.monotonic()
        c = process_cpu(cc.pid)
        # Busy: more than a tenth of a core since the last look.
        if c - last > 0.0005:
            last_busy = now
        last = c
        # Taken all: writer done, nothing queued, not busy for 0.5 s.
        if done and cc.queued() == 0 and now - last_busy > 0.5:
            break
        if now - t0 > 600:
            print('CuteCom did not finish within 10 minutes', file=sys.stderr)
            break
    w.join()
    wall = max(last_busy, done[0]) - t0
    c = cc.cpu()
    return dict(rate=len(data) / wall, wall=wall, proc=c[0] - c0[0], gui=c[1] - c0[1], x=c[2] - c0[2],
                rss=vm_hwm(cc.pid))


def paced(cc, data, secs=5.0):
    """Writes data at 11.5 kB/s, handed over every millisecond, for secs seconds."""
    stop = threading.Event()
    def writer():
        sent, nxt = 0, time.monotonic()
        while not stop.is_set():
            nxt += 0.001
            time.sleep(max(0, nxt - time.monotonic()))
            due = min(len(data), int((time.monotonic() - t0) * 11520))
            if due > sent:
                sent += os.write(cc.master, data[sent:due])
    c0 = cc.cpu()
    t0 = time.monotonic()
    w = threading.Thread(target=writer)
    w.start()
    time.sleep(secs)
    stop.set()
    w.join()
    wall = time.monotonic() - t0
    c = cc.cpu()
    return [100 * (c[i] - c0[i]) / wall for i in range(3)]


def quiet(cc, secs=5.0):
    c0 = cc.cpu()
    t0 = time.monotonic()
    time.sleep(secs)
    c = cc.cpu()
    return [100 * (c[i] - c0[i]) / (time.monotonic() - t0) for i in range(3)]


rows = []


def row(prog, case, rate='', gui='', proc='', x='', gap='', rss=''):
    rows.append((prog, case, rate, gui, proc, x, gap, rss))


text, rand, slow = make_data(True, 1), make_data(False, 1), make_data(True, 7)
for tag, data in (('text', text), ('random', rand)):
    cc = CuteCom(tag)
    try:
        r = burst(cc, data)
        if tag == 'text':
            subprocess.run(['import', '-window', 'root', f'{OUT}/cutecom-text.png'], check=False)
    finally:
        cc.close()
    row('CuteCom', f'receive {tag}', f"{r['rate']:.0f}", f"{r['gui']:.3f}", f"{r['proc']:.3f}",
        f"{r['x']:.3f}", 'n/a', str(r['rss']))
cc = CuteCom('paced')
try:
    q = quiet(cc)
    p = paced(cc, slow)
finally:
    cc.close()
row('CuteCom', 'paced 11.5 kB/s', '', f'{p[1]:.2f}%', f'{p[0]:.2f}%', f'{p[2]:.2f}%')
row('CuteCom', 'quiet line', '', f'{q[1]:.2f}%', f'{q[0]:.2f}%', f'{q[2]:.2f}%')

cases = [('receive', m, k) for m in ('0', '2', '3') for k in ('text', 'random')]
cases += [('paced', m, '') for m in ('0', '2', '3')] + [('quiet', m, '') for m in ('0', '1')]
for platform in ('offscreen', 'xcb'):
    env = dict(os.environ, QT_QPA_PLATFORM=platform)
    for what, arg, kind in cases:
        x0 = process_cpu(XPID) if XPID else 0.0
        out = subprocess.run([BENCH, what, arg] + ([kind] if kind else []), env=env,
                             capture_output=True, text=True, timeout=600).stdout
        xs = process_cpu(XPID) - x0 if XPID and platform == 'xcb' else None
        prog = f'LuTerm {platform}'
        if what == 'receive':
            m = re.search(r'= +(\d+) bytes shown/s, UI thread ([\d.]+) CPU s per MiB, longest event '
                          r'gap +([\d.]+) ms, .* peak RSS (\d+) kB', out)
            if not m:
                row(prog, f'receive {kind} mode {arg}', 'failed: ' + out.strip()[-60:])
                continue
            row(prog, f'receive {kind} mode {arg}', m[1], m[2], 'n/a',
                f'{xs:.3f}*' if xs is not None else '', m[3], m[4])
        elif what == 'paced':
            m = re.search(r'= ([\d.]+)% of a core', out)
            row(prog, f'paced 11.5 kB/s mode {arg}', '', f'{m[1]}%' if m else 'failed', 'n/a',
                f'{100 * xs / 5:.2f}%*' if xs is not None else '')
        else:
            m = re.search(r'= ([\d.]+)% of a core', out)
            row(prog, f'quiet line poll mode {arg}', '', 'n/a', f'{m[1]}%' if m else 'failed',
                f'{100 * xs / 5:.2f}%*' if xs is not None else '')

head = ('program', 'case', 'bytes/s', 'GUI thread', 'process', 'X server', 'gap ms', 'peak RSS kB')
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
print('CPU: seconds per MiB (receive) or % of a core (paced, quiet); gap: longest event gap')
for r in [head] + rows:
    print('  '.join(str(v).ljust(w) if i < 2 else str(v).rjust(w) for i, (v, w) in enumerate(zip(r, widths))))
print('* X server time over the whole bench process (start-up and window included)')
print('n/a: the bench measures LuTerm\'s UI thread only (its process holds the writer too);'
      ' no event gap from outside CuteCom')
print(f'screenshot of CuteCom after the text burst: {OUT}/cutecom-text.png')
PYTHON
