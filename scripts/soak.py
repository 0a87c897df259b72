#!/usr/bin/env python3
"""Soak run of the client: on its own Xvfb display against the reference
service, a pushed new episode every few seconds and the detail window opened
and closed over and over, for an hour by default. Samples the client's
resident memory, threads and open descriptors, and writes the curve as CSV and
SVG. Runs the test client (zefo-test-client, built with the tests) and needs
xdotool.

  scripts/soak.py BUILD_DIR OUT_PREFIX [--seconds N] [--push-every S] [--detail-every S]

Writes OUT_PREFIX.csv and OUT_PREFIX.svg and prints a summary; exits 1 when
the client stopped answering, died, or memory, threads or descriptors kept
growing over the second half of the run.
"""

import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1280, 800


def start_xvfb():
    # Xvfb picks a free display and writes its number on its output.
    proc = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline().strip()
    if not line.isdigit():
        proc.kill()
        sys.exit("soak: no Xvfb display")
    return proc, f":{line}"


def start_service(binary, data):
    proc = subprocess.Popen([binary, "--http-port", "0", "--push-port", "0", "--control-port", "0", "--data", data],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    if "ready" not in line:
        sys.exit("soak: the reference service did not start")
    fields = dict(f.split("=", 1) for f in line.split()[2:])
    return proc, fields


def control(fields, method, path, body=None):
    import urllib.request
    req = urllib.request.Request(f"http://127.0.0.1:{fields['control']}{path}", method=method,
                                 data=json.dumps(body).encode() if body is not None else None,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.loads(r.read() or b"{}")


def ask(runtime, message, timeout=1.0):
    """The client's answer on its instance channel, or None."""
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(timeout)
            s.connect(os.path.join(runtime, "zefo-client.sock"))
            s.sendall(message.encode() + b"\n")
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
            return data.decode().strip()
    except OSError:
        return None


def where(runtime, selector):
    answer = ask(runtime, "test-where " + selector, 5)
    rect = json.loads(answer) if answer else {}
    return rect or None


def click(display, rect):
    x, y = rect["x"] + rect["w"] // 2, rect["y"] + rect["h"] // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env={**os.environ, "DISPLAY": display},
                   check=False)


def sample(pid):
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    rss_kb = int(status["VmRSS"].split()[0])
    threads = int(status["Threads"])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss_kb, threads, fds


def write_svg(path, rows, seconds):
    """The resident memory over time, with threads and descriptors noted."""
    w, h, pad = 720, 300, 50
    rss = [r[1] / 1024 for r in rows]
    top = max(rss) * 1.1 if rss else 1
    pts = " ".join(f"{pad + (w - 2 * pad) * r[0] / max(seconds, 1):.1f},{h - pad - (h - 2 * pad) * (m / top):.1f}"
                   for r, m in zip(rows, rss))
    ticks = "".join(
        f'<text x="{pad - 6}" y="{h - pad - (h - 2 * pad) * f:.1f}" text-anchor="end" font-size="11">{top * f:.0f}</text>'
        for f in (0, 0.25, 0.5, 0.75, 1))
    minutes = "".join(
        f'<text x="{pad + (w - 2 * pad) * f:.1f}" y="{h - pad + 16}" text-anchor="middle" font-size="11">'
        f'{seconds * f / 60:.0f}</text>' for f in (0, 0.25, 0.5, 0.75, 1))
    note = (f"threads {rows[0][2]} → {rows[-1][2]}, descriptors {rows[0][3]} → {rows[-1][3]}" if rows else "")
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" font-family="sans-serif">\n'
                f'<rect width="{w}" height="{h}" fill="white"/>\n'
                f'<text x="{w / 2}" y="20" text-anchor="middle" font-size="14">Zefo soak: resident memory (MiB) '
                f'over minutes</text>\n'
                f'<line x1="{pad}" y1="{h - pad}" x2="{w - pad}" y2="{h - pad}" stroke="#999"/>\n'
                f'<line x1="{pad}" y1="{pad}" x2="{pad}" y2="{h - pad}" stroke="#999"/>\n{ticks}{minutes}\n'
                f'<polyline points="{pts}" fill="none" stroke="#2B9BE0" stroke-width="2"/>\n'
                f'<text x="{w / 2}" y="{h - 10}" text-anchor="middle" font-size="12">{note}</text>\n</svg>\n')


def growth(values):
    """Growth over the second half of the run: last quarter's mean against
    the second quarter's."""
    n = len(values)
    if n < 8:
        return 0
    q2 = values[n // 4:n // 2]
    q4 = values[3 * n // 4:]
    return sum(q4) / len(q4) - sum(q2) / len(q2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("out_prefix")
    ap.add_argument("--seconds", type=int, default=3600)
    ap.add_argument("--push-every", type=float, default=5)
    ap.add_argument("--detail-every", type=float, default=20)
    ap.add_argument("--sample-every", type=float, default=30)
    args = ap.parse_args()
    binaries = os.path.join(args.build_dir, "bin")
    # The client that answers the test requests the run looks through.
    client_binary = os.path.join(binaries, "zefo-test-client")
    if not os.path.exists(client_binary):
        sys.exit("soak: no zefo-test-client in the build (configure with -DZEFO_BUILD_TESTS=ON)")
    work = tempfile.mkdtemp(prefix="zefo-soak-")
    for d in ("data", "config", "runtime", "svc"):
        os.makedirs(os.path.join(work, d), mode=0o700)
    runtime = os.path.join(work, "runtime")
    xvfb, display = start_xvfb()
    service, fields = start_service(os.path.join(binaries, "zefo-refservice"), os.path.join(work, "svc"))
    url = f"http://127.0.0.1:{fields['http']}"
    env = {**os.environ, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "TZ": "UTC",
           "XDG_DATA_HOME": os.path.join(work, "data"), "XDG_CONFIG_HOME": os.path.join(work, "config"),
           "XDG_RUNTIME_DIR": runtime, "ZEFO_SERVICE_URL": url, "ZEFO_ROUTER_URL": url,
           "ZEFO_FORUM_URL": url + "/forum", "ZEFO_HOME_URL": url + "/", "ZEFO_PUSH_CA_FILE": fields["ca"]}
    client = subprocess.Popen([client_binary], env=env, stderr=subprocess.DEVNULL)
    rows, failures, opened = [], [], 0
    try:
        deadline = time.time() + 30
        state = {}
        while time.time() < deadline and len(state.get("follow", [])) < 8:
            answer = ask(runtime, "test-state", 5)
            state = json.loads(answer) if answer else {}
            time.sleep(0.5)
        if not state.get("follow"):
            sys.exit("soak: the client did not show its follow list")
        shows = [(r["id"], r["name"]) for r in state["follow"]]
        start = time.time()
        next_push = next_detail = next_sample = start
        pushes = 0
        while time.time() - start < args.seconds:
            now = time.time()
            if client.poll() is not None:
                failures.append(f"the client ended with {client.returncode} after {now - start:.0f} s")
                break
            if now >= next_push:
                rid = shows[pushes % len(shows)][0]
                control(fields, "POST", "/news", {"rid": rid, "count": 1, "push": True})
                pushes += 1
                next_push += args.push_every
            if now >= next_detail:
                name = shows[opened % len(shows)][1]
                entry = where(runtime, "MainForm/LabelName~" + name)
                if entry:
                    click(display, entry)
                    for _ in range(50):
                        close = where(runtime, "DetailForm2/ButtonClose")
                        if close:
                            time.sleep(1)
                            click(display, close)
                            opened += 1
                            break
                        time.sleep(0.1)
                next_detail += args.detail_every
            if now >= next_sample:
                t0 = time.time()
                answered = ask(runtime, "test-state", 1.0) is not None
                if not answered or time.time() - t0 > 1.0:
                    failures.append(f"no answer within a second at {now - start:.0f} s")
                rows.append((round(now - start), *sample(client.pid)))
                next_sample += args.sample_every
            time.sleep(0.05)
        ask(runtime, "quit")
        try:
            client.wait(timeout=20)
        except subprocess.TimeoutExpired:
            failures.append("the client did not end when asked")
    finally:
        if client.poll() is None:
            client.kill()
        service.send_signal(signal.SIGTERM)
        service.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)

    with open(args.out_prefix + ".csv", "w") as f:
        f.write("seconds,rss_kb,threads,fds\n")
        f.writelines(",".join(map(str, r)) + "\n" for r in rows)
    write_svg(args.out_prefix + ".svg", rows, args.seconds)
    rss_growth = growth([r[1] for r in rows]) / 1024
    thread_growth = growth([r[2] for r in rows])
    fd_growth = growth([r[3] for r in rows])
    print(f"soak: {len(rows)} samples, {pushes} pushes, detail window opened {opened} times")
    if rows:
        print(f"soak: RSS {rows[0][1] / 1024:.1f} MiB at start, {max(r[1] for r in rows) / 1024:.1f} MiB at most, "
              f"{rows[-1][1] / 1024:.1f} MiB at the end; second-half growth {rss_growth:.1f} MiB")
        print(f"soak: threads {rows[0][2]} -> {rows[-1][2]}, descriptors {rows[0][3]} -> {rows[-1][3]}")
    # Levelled off: less than 10 MiB more in the last quarter than in the
    # second, and threads and descriptors within the web engine's own coming
    # and going.
    if rss_growth > 10:
        failures.append(f"memory still grows ({rss_growth:.1f} MiB over the second half)")
    if thread_growth > 3 or fd_growth > 8:
        failures.append("threads or descriptors still grow")
    for f in failures:
        print("soak: FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
