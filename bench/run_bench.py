#!/usr/bin/env python3
"""Measures vantomir against the machine's own limits, side by side in one run.

Every figure is a ratio of two commands timed in turns, A B B A A B ..., for
at least seven rounds: on a shared machine only a pair taken one right after
the other means anything, so each round gives a ratio and the figure is the
median of the rounds' ratios, with their least and greatest. The pairs: the
1 GiB log against `wc -l` on it, on all the CPUs the run may use and on one
and two of them (taskset); a typical day against `cat KELDO.LOG > /dev/null`;
a re-run of the 1 GiB log (as it is, and with 1 MiB appended) against its
full first run; a run that also writes the web page (--html) against one
that does not; a log of binkd's of the same size against `wc -l` on it. The
site of ten years (--site) is timed alone, its first build and the next
day's run. The history merge is timed against itself at a tenth of the
size. Usage:
run_bench.py VANTOMIR MAKE_LOG [--make-binkd-log MAKE_BINKD_LOG] [--log-bytes N] [--rounds N]
"""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time


HISTORY = ("ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT")
JOURNAL = "VANTOMIR.JNL"
SERIES = "VANTOMIR.DAY"


def run_once(command, cwd, shell=False):
    """Wall time of one run, its output thrown away."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as sink:
        subprocess.run(command, cwd=cwd, stdout=sink, stderr=sink, check=True, shell=shell)
    return time.perf_counter() - start


class Pair:
    """Two commands timed in turns, each after its own preparation."""

    def __init__(self, rounds):
        self.rounds = rounds

    def measure(self, a, b):
        """`a` and `b` are functions that run once and return the time; the
        order swaps every round (A B, B A, ...). Returns the times of each and
        the rounds' ratios a/b."""
        times = {0: [], 1: []}
        ratios = []
        for turn in range(self.rounds):
            order = (0, 1) if turn % 2 == 0 else (1, 0)
            got = {}
            for which in order:
                got[which] = (a, b)[which]()
                times[which].append(got[which])
            ratios.append(got[0] / got[1])
        return times[0], times[1], ratios


def best_of(command, cwd, runs):
    """The least wall time of `runs` runs: for the figures that are times of
    their own, not ratios."""
    return min(run_once(command, cwd) for _ in range(max(runs, 1)))


def spread(ratios):
    return "%.2f (%.2f-%.2f)" % (statistics.median(ratios), min(ratios), max(ratios))


def peak_rss_kib(command, cwd):
    """Peak resident set of one run, read from its own rusage."""
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        os.execv(command[0], command)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        raise RuntimeError("run failed")
    return usage.ru_maxrss


def history_files(directory, rows, seed):
    """ESTATS.DAT, TINSTATS.DAT and TONSTATS.DAT with `rows` records each."""
    rnd = random.Random(seed)
    header = struct.pack("<hhf", 12, 1, 1996.0) + bytes(27)
    with open(os.path.join(directory, "ESTATS.DAT"), "wb") as out:
        out.write(header)
        for i in range(rows):
            out.write(("H%d" % i).ljust(25).encode() + struct.pack("<ffh", rnd.randrange(1000), rnd.randrange(100), 1430))
    for name in ("TINSTATS.DAT", "TONSTATS.DAT"):
        with open(os.path.join(directory, name), "wb") as out:
            for i in range(rows):
                node = ("9:%d/%d" % (i // 1000, i % 1000)).ljust(15).encode()
                if name == "TINSTATS.DAT":
                    out.write(node + struct.pack("<ddhh", rnd.randrange(10**6), rnd.randrange(10**6), 3, 1430))
                else:
                    out.write(node + struct.pack("<dh", rnd.randrange(10**6), 1430))


def day_log(path, rows, history_rows):
    """A day with `rows` distinct tags and nodes, half of them already in the history."""
    lines = ["BEGIN 12/01/1996 03:00:00 Keldo"]
    for i in range(rows):
        key = i * 2 if i % 2 == 0 and i * 2 < history_rows else history_rows + i
        tag = ("H%d" % key)
        lines.append(("+ ECHO      " + tag + " ").ljust(44) + "%4d" % (i % 300) + "        " + "%4d" % (i % 7))
        node = "9:%d/%d" % (key // 1000, key % 1000)
        lines.append("   @ O=%s.0 S=%db" % (node, 1000 + i))
        lines.append(">  Packing     %s (%db)" % (node, 500 + i))
    lines.append("END 12/20/1996 03:10:00 done")
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode())


def remove(directory, names):
    for name in names:
        path = os.path.join(directory, name)
        if os.path.exists(path):
            os.remove(path)


def fresh(directory, log, rows):
    """The log and a history of `rows` rows and no journal, so that the run merges the log."""
    for name in os.listdir(directory):
        os.remove(os.path.join(directory, name))
    shutil.copy(log, os.path.join(directory, "KELDO.LOG"))
    if rows:
        history_files(directory, rows, 3)


# ---- the export (--export=csv|json): its own functions, called once from main.

def export_series_history(vantomir, make_log, directory, days):
    """A history grown by `days` runs of vantomir, one day each: every day a
    session like one of make_log's (about 1,800 lines, 100 kB: 300 tags, 150
    nodes; sixteen seeds taken in turn) under its own date, from 1 January
    2000 on. It leaves the three history files, the journal and a day series
    of `days` blocks of about 21 kB, as a board's ten years would."""
    import datetime
    import re
    logs = []
    for seed in range(16):
        logs.append(subprocess.run([make_log, "100000", "300", "150", str(seed + 1)], check=True,
                                   capture_output=True).stdout)
    start = datetime.date(2000, 1, 1)
    for day in range(days):
        date = (start + datetime.timedelta(days=day)).strftime("%m/%d/%Y").encode()
        with open(os.path.join(directory, "KELDO.LOG"), "wb") as out:
            out.write(re.sub(rb"\d\d/\d\d/1996", date, logs[day % len(logs)]))
        subprocess.run([vantomir, "NOTOTALS"], cwd=directory, stdout=subprocess.DEVNULL, check=True)


def export_peak_kib(command, cwd):
    """The peak resident set of one run of the program alone. A child forked
    from this script counts the script's own pages until it execs, about 11
    MiB, so GNU time, a small process, runs it where there is one; without
    it the figure is that of peak_rss_kib, an upper bound."""
    if not os.path.exists("/usr/bin/time"):
        return peak_rss_kib(command, cwd)
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + command, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(out.read().split()[-1])


def export_figures(vantomir, directory, repeats):
    """The best time, the peak resident set (KiB) and the output's bytes of
    --export=csv and of --export=json in `directory`."""
    figures = {}
    for form in ("csv", "json"):
        command = [vantomir, "--export=" + form]
        best = best_of(command, directory, repeats)
        peak = export_peak_kib(command, directory)
        size = 0
        with subprocess.Popen(command, cwd=directory, stdout=subprocess.PIPE) as p:
            for piece in iter(lambda: p.stdout.read(1 << 20), b""):
                size += len(piece)
        figures[form] = (best, peak, size)
    return figures


def summary_figures(vantomir, directory, repeats, report, what, periods):
    """The summary (--summary=FILE) of the whole history and of periods in
    `directory`, held to the views' 32 MiB: it keeps of each table the rows
    it shows."""
    for period in periods:
        command = [vantomir, "--summary=summary.txt"] + period
        best = best_of(command, directory, repeats)
        peak = export_peak_kib(command, directory)
        name = "--summary " + (" ".join(period) or "(whole history)")
        print("summary of %s, %s: %.3f s, %.1f MiB peak" % (what, name, best, peak / 1024))
        report("8. %s of %s, peak RSS" % (name, what), "%.1f MiB (%.3f s)" % (peak / 1024, best), "< 32 MiB",
               peak < 32 * 1024)


def daily_run_figures(vantomir, make_log, years, scratch, rounds, report):
    """9: a daily run costs the same after ten years as after one month: the
    next day merged into the 3,650-day history of `years` against the same
    day merged into a history of 30 days, each from a fresh copy."""
    month = os.path.join(scratch, "daily-month")
    os.mkdir(month)
    export_series_history(vantomir, make_log, month, 30)
    log = os.path.join(scratch, "daily.log")
    with open(log, "wb") as out:
        out.write(subprocess.run([make_log, "100000", "300", "150", "17"], check=True,
                                 capture_output=True).stdout.replace(b"/1996", b"/2010"))
    work = {}

    def merge(history):
        def go():
            target = work.setdefault(history, history + "-run")
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(history, target)
            shutil.copy(log, os.path.join(target, "KELDO.LOG"))
            # The copy on the disk first: the run's flush of the series would
            # otherwise write the whole fresh copy, not its one day.
            os.sync()
            return run_once([vantomir], target)
        return go

    long_times, short_times, ratios = Pair(rounds).measure(merge(years), merge(month))
    print("a daily run: %.4f s on 3,650 days, %.4f s on 30 days" %
          (statistics.median(long_times), statistics.median(short_times)))
    report("9. daily run, 3,650-day series / 30-day", spread(ratios), "<= 1.2", statistics.median(ratios) <= 1.2)
    for target in work.values():
        shutil.rmtree(target, ignore_errors=True)
    shutil.rmtree(month)


def site_figures(vantomir, make_log, years, scratch, rounds, report):
    """12: the site of ten years (--site=DIR on the 3,650-day history of
    `years`, 133 pages): its first build, every page written from one walk
    of the series, within 2 s and 32 MiB; then the next day's run, which
    writes the index and the pages of its month and year, within 0.5 s."""
    log = os.path.join(scratch, "site.log")
    with open(log, "wb") as out:
        out.write(subprocess.run([make_log, "100000", "300", "150", "17"], check=True,
                                 capture_output=True).stdout.replace(b"/1996", b"/2010"))
    target = os.path.join(scratch, "site-run")

    def put(day):
        with open(os.path.join(target, "KELDO.LOG"), "wb") as out, open(log, "rb") as source:
            out.write(source.read().replace(b"12/01/2010", day))

    def fresh(built):
        """The history copied afresh with the next day's log, and with the
        site of the day before it when `built`."""
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(years, target)
        os.mkdir(os.path.join(target, "www"))
        put(b"12/01/2010")
        if built:
            subprocess.run([vantomir, "--site=www"], cwd=target, stdout=subprocess.DEVNULL, check=True)
            put(b"12/02/2010")
        # The copy on the disk first, as for the daily run.
        os.sync()

    first, nexts = [], []
    for _ in range(rounds):
        fresh(False)
        first.append(run_once([vantomir, "--site=www"], target))
        fresh(True)
        nexts.append(run_once([vantomir, "--site=www"], target))
    fresh(False)
    peak = export_peak_kib([vantomir, "--site=www"], target)
    pages = len(os.listdir(os.path.join(target, "www")))
    size = sum(os.path.getsize(os.path.join(target, "www", n)) for n in os.listdir(os.path.join(target, "www")))
    print("site of 3,650 days: %d pages, %.1f MiB, first build %.3f s, %.1f MiB peak; the next day %.3f s"
          % (pages, size / 2**20, statistics.median(first), peak / 1024, statistics.median(nexts)))
    report("12. --site of 3,650 days, first build", "%.3f s, %.1f MiB" % (statistics.median(first), peak / 1024),
           "<= 2 s, < 32 MiB", statistics.median(first) <= 2 and peak < 32 * 1024)
    report("12. --site of 3,650 days, the next day", "%.3f s" % statistics.median(nexts), "<= 0.5 s",
           statistics.median(nexts) <= 0.5)
    shutil.rmtree(target, ignore_errors=True)


def bench_export(vantomir, make_log, scratch, repeats, report, note):
    """7: the export of ten years of days (3,650 blocks in the series) at most
    0.3 s, and its peak memory, that of those ten years as a period
    (--days=3650) and that of a history of 1,000,000 rows a file, below 32
    MiB, for CSV and JSON alike."""
    years = os.path.join(scratch, "export-days")
    os.mkdir(years)
    export_series_history(vantomir, make_log, years, 3650)
    series = os.path.getsize(os.path.join(years, SERIES))
    for form, (best, peak, size) in sorted(export_figures(vantomir, years, repeats).items()):
        print("export of 3,650 days (series %.0f MiB), %s: %.3f s, %.1f MiB peak, %.0f MiB out"
              % (series / 2**20, form, best, peak / 1024, size / 2**20))
        report("7. --export=%s of 3,650 days" % form, "%.3f s" % best, "<= 0.3 s", best <= 0.3)
        report("7. --export=%s of 3,650 days, peak RSS" % form, "%.1f MiB" % (peak / 1024), "< 32 MiB",
               peak < 32 * 1024)
    # A period of every day of the series: each day's rows summed into the
    # period's, the history read again for its quiet rows, every day shown.
    for form in ("csv", "json"):
        command = [vantomir, "--export=" + form, "--days=3650"]
        best = best_of(command, years, repeats)
        peak = export_peak_kib(command, years)
        print("export of the period of 3,650 days, %s: %.3f s, %.1f MiB peak" % (form, best, peak / 1024))
        report("7. --export=%s --days=3650, peak RSS" % form, "%.1f MiB (%.3f s)" % (peak / 1024, best),
               "< 32 MiB", peak < 32 * 1024)
    summary_figures(vantomir, years, repeats, report, "3,650 days",
                    [[], ["--days=30"], ["--days=3650"], ["--month=2009-12"]])
    for form in ("csv", "json"):
        command = [vantomir, "--export=" + form, "--days=30"]
        best = best_of(command, years, repeats)
        peak = export_peak_kib(command, years)
        print("export of the last 30 of 3,650 days, %s: %.3f s, %.1f MiB peak" % (form, best, peak / 1024))
        note("7. --export=%s --days=30 of 3,650 days" % form, "%.3f s, %.1f MiB" % (best, peak / 1024))
    daily_run_figures(vantomir, make_log, years, scratch, repeats, report)
    site_figures(vantomir, make_log, years, scratch, repeats, report)
    shutil.rmtree(years)
    rows = os.path.join(scratch, "export-rows")
    os.mkdir(rows)
    history_files(rows, 1000000, 4)
    for form, (best, peak, size) in sorted(export_figures(vantomir, rows, 1).items()):
        print("export of 1,000,000 rows a file, %s: %.3f s, %.1f MiB peak, %.0f MiB out"
              % (form, best, peak / 1024, size / 2**20))
        report("7. --export=%s of 1M rows a file, peak RSS" % form, "%.1f MiB" % (peak / 1024), "< 32 MiB",
               peak < 32 * 1024)
    summary_figures(vantomir, rows, 1, report, "1M rows a file", [[]])
    shutil.rmtree(rows)


def bench_catch_up(vantomir, make_log, scratch, pair, report, note):
    """11: the catch-up of five years of daily logs (1,826, gzip, about 50 MB
    unpacked) within 3 times zcat of the same files to /dev/null, and its
    peak memory that of the catch-up of a tenth of them: bounded by the
    largest log's tables, not by the number of logs."""
    import datetime
    import gzip
    import re
    logs = os.path.join(scratch, "rotated")
    os.mkdir(logs)
    sessions = [subprocess.run([make_log, "27000", "120", "60", str(seed + 1)], check=True,
                               capture_output=True).stdout for seed in range(16)]
    start = datetime.date(2020, 1, 1)
    names = []
    unpacked = 0
    for day in range(1826):
        date = (start + datetime.timedelta(days=day)).strftime("%m/%d/%Y").encode()
        text = re.sub(rb"\d\d/\d\d/1996", date, sessions[day % len(sessions)])
        unpacked += len(text)
        name = os.path.join(logs, "KELDO.LOG.%d.gz" % (1826 - day))
        with open(name, "wb") as out:
            out.write(gzip.compress(text, 6))
        names.append(name)
    work = os.path.join(scratch, "catch-up")

    def catch_up(some):
        def go():
            shutil.rmtree(work, ignore_errors=True)
            os.mkdir(work)
            return run_once([vantomir, "--catch-up"] + some, work)
        return go

    def zcat():
        return run_once("zcat " + os.path.join(logs, "*.gz") + " >/dev/null", logs, shell=True)

    times, zcats, ratios = pair.measure(catch_up(names), zcat)
    print("catch-up of 1,826 logs (%.1f MB unpacked): %.2f s, zcat %.2f s" %
          (unpacked / 1e6, statistics.median(times), statistics.median(zcats)))
    report("11. catch-up of 1,826 gzip logs / zcat", spread(ratios), "<= 3", statistics.median(ratios) <= 3)
    shutil.rmtree(work, ignore_errors=True)
    os.mkdir(work)
    whole = peak_rss_kib([vantomir, "--catch-up"] + names, work)
    shutil.rmtree(work)
    os.mkdir(work)
    tenth = peak_rss_kib([vantomir, "--catch-up"] + names[:183], work)
    report("11. catch-up peak RSS, 1,826 logs / 183", "%.2f (%.1f / %.1f MiB)" % (whole / tenth, whole / 1024,
                                                                           tenth / 1024),
           "<= 1.25", whole / tenth <= 1.25)
    shutil.rmtree(work)
    shutil.rmtree(logs)


def page_memory(vantomir, scratch, report):
    """What the web page adds to a run's peak resident memory: a run with
    --html, and one with --html of a period, against the same run without
    it, from the same files, on a history of 1,000,000 rows a file and on a
    day series of 3,650 days.
    Measured through GNU time where it is installed: a run forked from this
    script counts this script's resident set as its own, which would hide a
    small run's figures."""
    import datetime

    def peak(words, directory):
        figure = os.path.join(scratch, "page-peak")
        try:
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", figure, vantomir] + words, cwd=directory,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            with open(figure) as f:
                return int(f.read().split()[-1])
        except (OSError, ValueError, IndexError, subprocess.CalledProcessError):
            return peak_rss_kib([vantomir] + words, directory)

    def with_and_without(directory, prepare, period):
        """Peaks without the page, with it, and with it of the period."""
        peaks = []
        for words in ([], ["--html=page.html"], ["--html=page.html", period]):
            prepare()
            peaks.append(peak(words, directory))
        return peaks

    def line(name, plain, html):
        report(name, "%+.1f MiB (%.1f / %.1f MiB)" % ((html - plain) / 1024, html / 1024, plain / 1024),
               "the page adds under 32 MiB", html - plain < 32 * 1024)

    rows = os.path.join(scratch, "page-rows")
    os.mkdir(rows)
    log = os.path.join(scratch, "page-rows.log")
    day_log(log, 1000, 1000000)

    # A period needs a series: a day of no traffic merged first, on the
    # history's first reporting day (a day before it has no date), so that
    # all but a few of the history's rows are quiet in the period.
    def with_a_day_before():
        fresh(rows, log, 1000000)
        with open(os.path.join(rows, "KELDO.LOG"), "wb") as out:
            out.write(b"BEGIN 12/01/1996 03:00:00 Keldo\r\nEND 12/01/1996 03:10:00 done\r\n")
        subprocess.run([vantomir], cwd=rows, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        shutil.copy(log, os.path.join(rows, "KELDO.LOG"))

    plain, html, period = with_and_without(rows, with_a_day_before, "--days=30")
    line("page: peak RSS, 1M history rows", plain, html)
    line("page of 30 days: peak RSS, 1M history rows", plain, period)
    shutil.rmtree(rows)

    # The series grows by a block a run: 3,650 runs of a small day each.
    days = os.path.join(scratch, "page-days")
    os.mkdir(days)

    def day(n):
        date = (datetime.date(1990, 1, 1) + datetime.timedelta(days=n)).strftime("%m/%d/%Y")
        lines = ["BEGIN %s 03:00:00 Keldo" % date]
        for i in range(20):
            lines.append(("+ ECHO      AREA%d " % i).ljust(44) + "%4d" % (n % 50 + i) + "        " + "%4d" % (i % 3))
            lines.append("   @ O=9:%d/%d.0 S=%db" % (i, n % 7, 1000 + n))
            lines.append(">  Packing     9:%d/%d (%db)" % (i, i, 500 + n))
        lines.append("END %s 03:10:00 done" % date)
        with open(os.path.join(days, "KELDO.LOG"), "wb") as out:
            out.write(("\r\n".join(lines) + "\r\n").encode())

    for n in range(3650):
        day(n)
        subprocess.run([vantomir], cwd=days, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    kept = os.path.join(scratch, "page-days-kept")
    shutil.copytree(days, kept)

    def next_day():
        shutil.rmtree(days)
        shutil.copytree(kept, days)
        day(3650)

    plain, html, period = with_and_without(days, next_day, "--days=365")
    line("page: peak RSS, 3,650 days in the series", plain, html)
    line("page of 365 days: peak RSS, 3,650 days in the series", plain, period)
    shutil.rmtree(days)
    shutil.rmtree(kept)


def bench_binkd(vantomir, make_binkd_log, log_bytes, scratch, pair, report):
    """9: a log of binkd's, read as binkd's, against `wc -l` on it, page cache
    warm, on all the CPUs the run may use; no history before each run."""
    binkd = os.path.join(scratch, "binkd")
    os.mkdir(binkd)
    with open(os.path.join(binkd, "binkd.log"), "wb") as out:
        subprocess.run([make_binkd_log, str(log_bytes), "300", "1"], stdout=out, check=True)
    subprocess.run(["cat", "binkd.log"], cwd=binkd, stdout=subprocess.DEVNULL, check=True)

    def first_run():
        remove(binkd, HISTORY + (JOURNAL, SERIES))
        return run_once([vantomir, "--log=binkd.log"], binkd)

    full, wcs, ratios = pair.measure(first_run, lambda: run_once(["wc", "-l", "binkd.log"], binkd))
    print("binkd's log of %.0f MiB: vantomir %.3f s, wc -l %.3f s (medians)" %
          (os.path.getsize(os.path.join(binkd, "binkd.log")) / 2**20, statistics.median(full),
           statistics.median(wcs)))
    report("10. big binkd log / wc -l, all %d CPUs" % len(os.sched_getaffinity(0)), spread(ratios), "<= 2",
           statistics.median(ratios) <= 2)
    shutil.rmtree(binkd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vantomir")
    parser.add_argument("make_log")
    parser.add_argument("--make-binkd-log")
    parser.add_argument("--log-bytes", type=int, default=1 << 30)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    rounds = max(args.rounds, 7)
    pair = Pair(rounds)
    vantomir = os.path.abspath(args.vantomir)
    scratch = tempfile.mkdtemp(prefix="vantomir-bench-")
    cpus = sorted(os.sched_getaffinity(0))
    results = []

    def report(name, value, target, met):
        results.append(met)
        print("%-46s %-26s %-14s %s" % (name, value, target, "met" if met else "NOT MET"))

    def note(name, value):
        print("%-46s %-26s %s" % (name, value, "(no target)"))

    print("CPUs this run may use: %d of the machine's %d; %d rounds for each pair, median (least-greatest)" %
          (len(cpus), os.cpu_count(), rounds))
    try:
        # A big log, page cache warm for both; no history before each run.
        big = os.path.join(scratch, "big")
        os.mkdir(big)
        with open(os.path.join(big, "KELDO.LOG"), "wb") as out:
            subprocess.run([args.make_log, str(args.log_bytes), "400", "300", "1"], stdout=out, check=True)
        size = os.path.getsize(os.path.join(big, "KELDO.LOG"))
        subprocess.run(["sync"], check=True)
        subprocess.run(["cat", "KELDO.LOG"], cwd=big, stdout=subprocess.DEVNULL, check=True)

        def on(cpu_list, command):
            return (["taskset", "-c", ",".join(str(c) for c in cpu_list)] if cpu_list else []) + command

        def first_run(cpu_list=None, extra=()):
            def go():
                remove(big, HISTORY + (JOURNAL, SERIES, "page.html"))
                return run_once(on(cpu_list, [vantomir] + list(extra)), big)
            return go

        def wc(cpu_list=None):
            return lambda: run_once(on(cpu_list, ["wc", "-l", "KELDO.LOG"]), big)

        mib = size / 2**20
        full, wcs, ratios = pair.measure(first_run(), wc())
        print("log of %.0f MiB, %d CPUs: vantomir %.3f s, wc -l %.3f s (medians)" %
              (mib, len(cpus), statistics.median(full), statistics.median(wcs)))
        report("1. big log / wc -l, all %d CPUs" % len(cpus), spread(ratios), "<= 4", statistics.median(ratios) <= 4)
        report("1. the same, the read path's target", spread(ratios), "<= 2", statistics.median(ratios) <= 2)
        if shutil.which("taskset") and len(cpus) >= 2:
            one, one_wc, ratios = pair.measure(first_run(cpus[:1]), wc(cpus[:1]))
            print("one CPU: vantomir %.3f s, wc -l %.3f s" % (statistics.median(one), statistics.median(one_wc)))
            report("1. big log / wc -l, one CPU", spread(ratios), "<= 8", statistics.median(ratios) <= 8)
            two, two_wc, ratios = pair.measure(first_run(cpus[:2]), wc(cpus[:2]))
            print("two CPUs: vantomir %.3f s, wc -l %.3f s" % (statistics.median(two), statistics.median(two_wc)))
            note("1. big log / wc -l, two CPUs", spread(ratios))
            _, _, ratios = pair.measure(first_run(cpus[:2]), first_run(cpus[:1]))
            report("1. big log on two CPUs / on one", spread(ratios), "<= 1", statistics.median(ratios) <= 1)

        # 6: the same with the web page, from no history.
        _, _, ratios = pair.measure(first_run(extra=["--html=page.html"]), first_run())
        report("6. big log with --html / without", spread(ratios), "<= 1.10", statistics.median(ratios) <= 1.10)

        remove(big, HISTORY + (JOURNAL, SERIES))
        rss_big = peak_rss_kib([vantomir], big)
        kept = {name: open(os.path.join(big, name), "rb").read() for name in HISTORY + (JOURNAL, SERIES)}

        def restore():
            for name, data in kept.items():
                with open(os.path.join(big, name), "wb") as out:
                    out.write(data)

        # 5: the same log again (nothing merged), and with a day appended
        # (only the new part merged), each against the full first run.
        def again():
            restore()
            return run_once([vantomir], big)

        _, _, ratios = pair.measure(again, first_run())
        report("5. big log again / its full first run", spread(ratios), "<= 1.05", statistics.median(ratios) <= 1.05)
        tail = os.path.join(scratch, "tail.log")
        with open(tail, "wb") as out:
            subprocess.run([args.make_log, str(1 << 20), "400", "300", "2"], stdout=out, check=True)

        def appended():
            restore()
            with open(os.path.join(big, "KELDO.LOG"), "r+b") as out:
                out.truncate(size)
                out.seek(size)
                with open(tail, "rb") as more:
                    shutil.copyfileobj(more, out)
            elapsed = run_once([vantomir], big)
            with open(os.path.join(big, "KELDO.LOG"), "r+b") as out:
                out.truncate(size)
            return elapsed

        _, _, ratios = pair.measure(appended, first_run())
        report("5. big log + 1 MiB / its full first run", spread(ratios), "<= 1/3", statistics.median(ratios) <= 1 / 3)
        small = os.path.join(scratch, "quarter")
        os.mkdir(small)
        with open(os.path.join(small, "KELDO.LOG"), "wb") as out:
            subprocess.run([args.make_log, str(args.log_bytes // 4), "400", "300", "1"], stdout=out, check=True)
        rss_small = peak_rss_kib([vantomir], small)
        report("3. peak RSS, big log", "%.1f MiB" % (rss_big / 1024), "< 32 MiB", rss_big < 32 * 1024)
        report("3. peak RSS, big / quarter-size log", "%.2f" % (rss_big / rss_small), "~1 (no growth)",
               rss_big / rss_small < 1.25)
        shutil.rmtree(big)
        shutil.rmtree(small)

        # 2: history scaling, the best of a few runs of each size.
        times = {}
        for rows, history in ((10000, 100000), (100000, 1000000)):
            work = os.path.join(scratch, "history%d" % rows)
            os.mkdir(work)
            log = os.path.join(scratch, "day%d.log" % rows)
            day_log(log, rows, history)
            best = None
            for _ in range(3):
                fresh(work, log, history)
                elapsed = run_once([vantomir], work)
                best = elapsed if best is None else min(best, elapsed)
            times[rows] = best
            shutil.rmtree(work)
        print("history merge: %.3f s (10k into 100k), %.3f s (100k into 1M)" % (times[10000], times[100000]))
        report("2. 100k day rows into 1M history rows", "%.2f s" % times[100000], "<= 3 s", times[100000] <= 3)
        report("2. ten times the rows / the time", "%.2f" % (times[100000] / times[10000]), "<= 12",
               times[100000] / times[10000] <= 12)

        # 4: a typical day against cat, and with the web page; runs of
        # milliseconds, so three times the rounds.
        typical = os.path.join(scratch, "typical")
        os.mkdir(typical)
        log = os.path.join(scratch, "typical.log")
        with open(log, "wb") as out:
            subprocess.run([args.make_log, "400000", "300", "150", "5"], stdout=out, check=True)
        many = Pair(3 * rounds)

        def day(extra=()):
            def go():
                fresh(typical, log, 3000)
                return run_once([vantomir] + list(extra), typical)
            return go

        def cat():
            return run_once("cat KELDO.LOG > /dev/null", typical, shell=True)

        day_times, cat_times, ratios = many.measure(day(), cat)
        print("typical day: vantomir %.4f s, cat %.4f s" % (statistics.median(day_times), statistics.median(cat_times)))
        report("4. typical day / cat KELDO.LOG", spread(ratios), "<= 4", statistics.median(ratios) <= 4)
        _, _, ratios = many.measure(day(["--html=page.html"]), day())
        report("6. typical day with --html / without", spread(ratios), "<= 1.10", statistics.median(ratios) <= 1.10)

        if args.make_binkd_log:
            bench_binkd(vantomir, args.make_binkd_log, args.log_bytes, scratch, pair, report)
        bench_export(vantomir, os.path.abspath(args.make_log), scratch, rounds, report, note)
        bench_catch_up(vantomir, os.path.abspath(args.make_log), scratch, pair, report, note)
        page_memory(vantomir, scratch, report)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d of %d targets met" % (sum(results), len(results)))


if __name__ == "__main__":
    sys.exit(main())
