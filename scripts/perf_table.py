#!/usr/bin/env python3
"""Rewrites the table of figures in docs/PERFORMANCE.md from the output of
the benchmarks (scripts/bench.sh): medians, min-max and, for what a window
shows, the ratio to a bare Qt window measured in the same run.

    perf_table.py <results folder> <PERFORMANCE.md>

The table stands between the lines "<!-- bench-table -->" and
"<!-- /bench-table -->"; everything else in the file stays as it is."""

import json
import re
import statistics
import sys
from pathlib import Path

RESULTS = Path(sys.argv[1])
DOC = Path(sys.argv[2])


def spread(values, unit, digits=1):
    values = sorted(values)
    f = f"{{:.{digits}f}}"
    median = statistics.median_low(values)
    return median, f"{f.format(median)} {unit} ({f.format(values[0])}–{f.format(values[-1])})"


def gbench(program, name, field="real_time"):
    """Every repetition of one Google Benchmark (its name a regular
    expression over the whole run name): a time (ms) or a counter."""
    path = RESULTS / f"{program}.json"
    if not path.exists():
        return None
    runs = json.loads(path.read_text())["benchmarks"]
    values = []
    for run in runs:
        if not re.fullmatch(name, run.get("run_name", run["name"])) or run.get("run_type") == "aggregate":
            continue
        value = run.get(field)
        if value is None:
            continue
        if field in ("real_time", "cpu_time"):
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run.get("time_unit", "ns")]
            value *= scale
        values.append(value)
    return values or None


def text(program):
    path = RESULTS / f"{program}.txt"
    return path.read_text() if path.exists() else ""


def printed(program, label):
    """A figure line of a program that prints medians itself:
    "<label>  <median> ms (<min>-<max>)  <ratio> x ... (<rmin>-<rmax>, ..."."""
    m = re.search(re.escape(label) + r"\s+([\d.]+) ms \(([\d.]+)-([\d.]+)\)(?:\s+([\d.]+) x [^(]*\(([\d.]+)-([\d.]+))?",
                  text(program))
    if not m:
        return None
    g = [float(x) if x else None for x in m.groups()]
    return {"median": g[0], "min": g[1], "max": g[2], "ratio": g[3], "rmin": g[4], "rmax": g[5]}


def memory(program, section, label):
    """A memory line of bench_detail: footprint median (min-max), RSS summed, ratio (min-max)."""
    body = text(program)
    start = body.find(section)
    if start < 0:
        return None
    m = re.search(re.escape(label) + r"\s+footprint\s+([\d.]+) \(\s*([\d.]+)-\s*([\d.]+)\), RSS summed\s+([\d.]+);"
                  r" ([\d.]+) x the list shown \(([\d.]+)-([\d.]+)\)", body[start:])
    if not m:
        return None
    return [float(x) for x in m.groups()]


def coldstart():
    m = re.search(r"first complete frame on the X server\n\s+bare Qt window\s+([\d.]+) ms \(([\d.]+)-([\d.]+)\)\n"
                  r"\s+zefo\s+([\d.]+) ms \(([\d.]+)-([\d.]+)\)\n\s+ratio\s+([\d.]+) x \(([\d.]+)-([\d.]+)\)",
                  text("bench_coldstart"))
    if not m:
        return None
    g = [float(x) for x in m.groups()]
    return {"median": g[3], "min": g[4], "max": g[5], "ratio": g[6], "rmin": g[7], "rmax": g[8]}


def idle():
    body = text("bench_coldstart")
    rss = re.search(r"resident memory\s+([\d.]+) MB", body)
    wakeups = re.search(r"wake-ups\s+([\d.]+) /s", body)
    return (float(rss.group(1)), float(wakeups.group(1))) if rss and wakeups else None


def row_ms(figure, asks, values, ratio=None, limit=None, lower_is_better=True):
    if not values:
        return f"| {figure} | {asks} | not measured | | |"
    median, shown = spread(values, "ms")
    met = "" if limit is None else ("yes" if median <= limit else "**no**")
    return f"| {figure} | {asks} | {shown} | {ratio or ''} | {met} |"


def row_printed(figure, asks, p, ratio_limit=None, ms_limit=None):
    if not p:
        return f"| {figure} | {asks} | not measured | | |"
    shown = f"{p['median']:.1f} ms ({p['min']:.1f}–{p['max']:.1f})"
    ratio = f"{p['ratio']:.2f}× ({p['rmin']:.2f}–{p['rmax']:.2f})" if p["ratio"] is not None else ""
    if ratio_limit is not None and p["ratio"] is not None:
        met = "yes" if p["ratio"] <= ratio_limit else "**no**"
    elif ms_limit is not None:
        met = "yes" if p["median"] <= ms_limit else "**no**"
    else:
        met = ""
    return f"| {figure} | {asks} | {shown} | {ratio} | {met} |"


def rows():
    out = []
    out.append(row_printed("click on a show → detail window complete, first opening of a run", "≤ 1.5×",
                           printed("bench_detail", "first opening"), ratio_limit=1.5))
    out.append(row_printed("the same, later openings", "≤ 1×", printed("bench_detail", "later openings"),
                           ratio_limit=1.0))
    out.append(row_printed("library window frame, first opening", "≤ 1.5×",
                           printed("bench_detail", "library frame, first"), ratio_limit=1.5))
    out.append(row_printed("library window frame, later openings", "≤ 1.5×",
                           printed("bench_detail", "library frame, later"), ratio_limit=1.5))
    out.append(row_printed("library page in the window, first opening (the web host starts)",
                           "as fast as the service answers", printed("bench_detail", "library page, first")))
    out.append(row_printed("library page, later openings", "as fast as the service answers",
                           printed("bench_detail", "library page, later")))
    after = memory("bench_detail", "web views in the web host", "after it closed")
    if after:
        out.append(f"| memory after the last web window closed, client and the processes under it | ≤ 2.2× before "
                   f"the first opening | footprint {after[0]:.1f} MB ({after[1]:.1f}–{after[2]:.1f}), RSS summed "
                   f"{after[3]:.1f} MB | {after[4]:.2f}× ({after[5]:.2f}–{after[6]:.2f}) | "
                   f"{'yes' if after[4] <= 2.2 else '**no**'} |")
    playing = memory("bench_detail", "web views in the web host", "a detail window playing")
    if playing:
        out.append(f"| memory with one detail window open, playing | ≤ 300 MB | footprint {playing[0]:.1f} MB "
                   f"({playing[1]:.1f}–{playing[2]:.1f}); RSS summed {playing[3]:.1f} MB | | "
                   f"{'yes' if playing[0] <= 300 else '**no**'} (footprint), "
                   f"{'yes' if playing[3] <= 300 else '**no**'} (RSS summed) |")
    out.append(row_printed("cold start to the cached list complete on the X server", "≤ 1.5×", coldstart(),
                           ratio_limit=1.5))
    out.append(row_printed("pushed update → entry on top and pop-up painted, first push of a run", "≤ 8 ms",
                           printed("bench_push_screen", "first push of a run"), ms_limit=8))
    out.append(row_printed("the same, later pushes", "≤ 4 ms", printed("bench_push_screen", "later pushes"),
                           ms_limit=4))
    out.append(row_printed("search keystroke over 5,000 → painted", "≤ 2 ms",
                           printed("bench_search_screen", "every keystroke"), ms_limit=2))
    out.append(row_ms("follow-list reply adding 8,000 to 1,000: the interface thread's time", "≤ 16 ms",
                      gbench("bench_main_window", r"BM_AddBatchOf8000UntilAnswering.*"), limit=16))
    out.append(row_ms("cache: 5,000 new resources in the file", "≤ 25 ms",
                      gbench("bench_cache", r"BM_AssignNewResources5000.*"), limit=25))
    out.append(row_ms("convert + assign a 5,000-resource reply (5.5 MB)", "≤ 10 ms",
                      gbench("bench_data", r"BM_ConvertAndAssignFollowList5000/fromBytes:1.*"), limit=10))
    resting = idle()
    if resting:
        out.append(f"| idle, 1,000 followed: resident memory / wake-ups per second | ≤ 45 MB / ≤ 0.2 | "
                   f"{resting[0]:.1f} MB / {resting[1]:.1f} | | {'yes' if resting[0] <= 45 else '**no**'} / "
                   f"{'yes' if resting[1] <= 0.2 else '**no**'} |")
    before = memory("bench_detail", "web views in the client", "after it closed")
    if before:
        out.append(f"| for comparison: the same after the window closed, web views in the client "
                   f"(`ZEFO_WEB_VIEWS=client`, as before the web host) | | "
                   f"footprint {before[0]:.1f} MB, RSS summed {before[3]:.1f} MB | {before[4]:.2f}× | |")
    return out


def table():
    head = ["| figure | this issue asks | measured: median (min–max) | ratio to the bare window, same run | met |",
            "|---|---|---|---|---|"]
    return "\n".join(head + rows())


def main():
    doc = DOC.read_text()
    start, end = "<!-- bench-table -->", "<!-- /bench-table -->"
    if start not in doc or end not in doc:
        sys.exit(f"perf_table: {DOC} has no {start} ... {end} lines")
    before, rest = doc.split(start, 1)
    _, after = rest.split(end, 1)
    DOC.write_text(before + start + "\n" + table() + "\n" + end + after)


main()
