#!/usr/bin/env python3
"""Sets the tray against the floor, measure by measure, in one run.

Run by tools/bench.sh, which builds, lays out the installation and starts the
display and the Wine server. This script starts the programs, reads what the
kernel knows of them (/proc: processor time, context switches, resident
memory), has bench/runner.cpp (bv_bench.exe) do what must be done from the
Windows side (alerts over the pipe, clicks, the menu, handle counts), and
writes the table, results.csv and latency.png.

--tiny runs every measure on a tiny workload: the test command uses it so that
the harness can't rot. It fails when a measure gives no figure or a message
is lost.
"""

import argparse
import csv
import math
import os
import shutil
import subprocess
import sys
import time

FAIR_PIPE = r"\\.\pipe\BrimvaultFairFloor_Message"
WEIGHED_PIPE = r"\\.\pipe\BrimvaultWeighedFloor_Message"


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---- figures ----------------------------------------------------------------


def percentile(samples, fraction):
    """Nearest-rank percentile: the smallest sample with at least that
    fraction of the samples at or below it."""
    if not samples:
        return math.nan
    ordered = sorted(samples)
    rank = max(1, math.ceil(fraction * len(ordered)))
    return ordered[rank - 1]


def ratio(tray, floor):
    if any(math.isnan(v) for v in (tray, floor)):
        return math.nan
    if floor == 0:
        return 1.0 if tray == 0 else math.inf
    return tray / floor


def cell(value):
    if math.isnan(value):
        return "n/a"
    if math.isinf(value):
        return "∞"
    if value == int(value) and abs(value) >= 10:
        return f"{int(value)}"
    return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"


def pe_bits(path):
    """"32-bit" or "64-bit": the machine that the Windows program's header names."""
    with open(path, "rb") as image:
        header = image.read(4096)
    at = int.from_bytes(header[0x3C:0x40], "little")
    if header[:2] != b"MZ" or header[at:at + 4] != b"PE\0\0":
        raise RuntimeError(f"{path} is not a Windows program")
    machine = int.from_bytes(header[at + 4:at + 6], "little")
    kinds = {0x14C: "32-bit", 0x8664: "64-bit"}
    if machine not in kinds:
        raise RuntimeError(f"{path}: unknown machine {machine:#x}")
    return kinds[machine]


def program_row(program):
    """The programs measured and why those, so figures of a 32-bit and a
    64-bit run are never set side by side blindly."""
    why, tray, floor = program
    return f"program measured ({why})", tray, floor


def table(rows, program=None):
    lines = ["| measure | tray | floor | tray / floor |", "|---|---|---|---|"]
    if program:
        name, tray, floor = program_row(program)
        lines.append(f"| {name} | {tray} | {floor} | {'same' if tray == floor else 'differ'} |")
    for name, unit, tray, floor in rows:
        lines.append(f"| {name} ({unit}) | {cell(tray)} | {cell(floor)} | {cell(ratio(tray, floor))} |")
    return "\n".join(lines)


def account_rows(base_kib, steps, tray_kib):
    """Where the tray's resident memory above a bare floor goes: each step is
    (what was added to the floor, the floor's resident KiB with it and with
    every step before it). Each part is what its step added, in MiB; the
    tray's own code and data are what is left. The parts add up to the tray
    less the floor."""
    rows, before = [], base_kib
    for what, kib in steps:
        rows.append((what, (kib - before) / 1024))
        before = kib
    rows.append(("the tray's own code, data and heap (the rest)", (tray_kib - before) / 1024))
    rows.append(("the tray above the floor, in all", (tray_kib - base_kib) / 1024))
    return rows


def account_table(rows):
    lines = ["| resident memory above the floor: what | MiB |", "|---|---|"]
    lines += [f"| {what} | {mib:.2f} |" for what, mib in rows]
    return "\n".join(lines)


def write_csv(path, rows, program=None):
    with open(path, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["measure", "unit", "tray", "floor"])
        if program:
            name, tray, floor = program_row(program)
            writer.writerow([name, "", tray, floor])
        for name, unit, tray, floor in rows:
            writer.writerow([name, unit, "" if math.isnan(tray) else f"{tray:.6g}",
                             "" if math.isnan(floor) else f"{floor:.6g}"])


def draw_latency(folder, samples):
    """Cumulative distribution of both programs' latencies, drawn by gnuplot
    when it is installed (tools/bench.sh installs it)."""
    files = {}
    for program, values in samples.items():
        path = os.path.join(folder, f"latency-{program}.dat")
        ordered = sorted(values)
        with open(path, "w") as out:
            # The curve starts at zero share at the first sample.
            out.write(f"{ordered[0]:.3f} 0\n")
            for i, value in enumerate(ordered, 1):
                out.write(f"{value:.3f} {i / len(ordered):.4f}\n")
        files[program] = path
    if shutil.which("gnuplot") is None:
        log("gnuplot is not installed: latency.png not drawn (tools/bench.sh installs it)")
        return False
    script = "\n".join([
        "set terminal png size 900,560",
        f"set output '{os.path.join(folder, 'latency.png')}'",
        "set title 'Alert latency: completed pipe write to visible popup'",
        "set xlabel 'milliseconds'",
        "set ylabel 'share of alerts at or below'",
        "set yrange [0:1.02]",
        "set xrange [0:*]",
        "set grid",
        "set key bottom right",
        f"plot '{files['tray']}' using 1:2 with steps linewidth 2 title 'tray', "
        f"'{files['floor']}' using 1:2 with steps linewidth 2 title 'floor'",
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return True


# ---- the programs -------------------------------------------------------------


def mapped_libraries(pid):
    """The Windows libraries (lower-case file names) mapped into a process:
    Wine maps each library's file, so /proc/<pid>/maps names them."""
    names = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            parts = line.split(None, 5)
            if len(parts) == 6 and parts[5].strip().lower().endswith((".dll", ".drv")):
                names.add(os.path.basename(parts[5].strip()).lower())
    return names


class Program:
    """One Windows program of ours, started under Wine. Wine runs it in the
    very process it starts, so /proc/<pid> is the program."""

    def __init__(self, wine_exec, argv, cwd=None):
        self.process = subprocess.Popen([wine_exec] + argv, cwd=cwd, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.kill()
        self.process.wait()

    def _tasks(self):
        try:
            return os.listdir(f"/proc/{self.pid}/task")
        except OSError:
            return []

    def cpu_ms(self):
        """user + system time of the whole process, dead threads included."""
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")

    def run_ms(self):
        """Time on a processor as the scheduler counts it (nanoseconds), summed
        over the live threads: finer than the clock ticks of cpu_ms."""
        total = 0
        for task in self._tasks():
            try:
                with open(f"/proc/{self.pid}/task/{task}/schedstat") as stat:
                    total += int(stat.read().split()[0])
            except OSError:
                pass
        return total / 1e6

    def switches(self):
        total = 0
        for task in self._tasks():
            try:
                with open(f"/proc/{self.pid}/task/{task}/status") as status:
                    for line in status:
                        if "ctxt_switches" in line:
                            total += int(line.split()[1])
            except OSError:
                pass
        return total

    def _status_kib(self, field):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return math.nan

    def rss_kib(self):
        return self._status_kib("VmRSS")

    def private_kib(self):
        """The resident part that is the process's own, not pages of the
        program and library files that other processes share."""
        return self._status_kib("RssAnon")


class Bench:
    def __init__(self, args):
        self.args = args
        self.wine_exec = os.path.join(args.root, "tools", "wine-exec.sh")
        self.runner_exe = os.path.join(args.arch_build, "bench", "bv_bench.exe")
        self.home = args.home
        self.win_home = "Z:" + self.home.replace("/", "\\")
        self.programs = []
        self.rows = []
        self.samples = {}
        self.timer = []
        self.account = []
        # The very files that run: the tray from the installation, the floor
        # from the build.
        self.program = (args.why, pe_bits(os.path.join(self.home, "bin", "BrimvaultTray.exe")),
                        pe_bits(os.path.join(args.arch_build, "bench", "bv_floor.exe")))

    # -- Windows side --

    def runner(self, *argv, timeout=900):
        done = subprocess.run([self.wine_exec, self.runner_exe] + [str(a) for a in argv], stdout=subprocess.PIPE,
                              text=True, timeout=timeout)
        figures, samples = {}, []
        for line in done.stdout.splitlines():
            parts = line.split()
            if len(parts) != 2:
                continue
            if parts[0] == "sample":
                samples.append(float(parts[1]))
            else:
                figures[parts[0]] = float(parts[1])
        if done.returncode != 0:
            raise RuntimeError(f"bv_bench {' '.join(map(str, argv))} failed ({done.returncode})")
        return figures, samples

    def start(self, argv, cwd=None):
        program = Program(self.wine_exec, argv, cwd)
        self.programs.append(program)
        return program

    def stop(self, program):
        program.stop()
        self.programs.remove(program)

    def start_tray(self):
        tray = self.start([self.win_home + r"\bin\BrimvaultTray.exe"], cwd=os.path.join(self.home, "bin"))
        log("  tray started; waiting for its start-up to end")
        self.runner("settle", "tray", 60000)
        # The first watchdog pass has started the engine: let it end.
        time.sleep(self.args.settle)
        return tray

    def alerts_off(self):
        """The tray's own alert switch, answered as a user would; it must
        have written the setting."""
        self.runner("alerts-off")
        conf = os.path.join(self.home, "conf", "WebConsoleConfiguration.conf")
        # Written once the answered box has returned, a moment after it has gone.
        for _ in range(50):
            with open(conf, newline="") as settings:
                if "IPCAlerts=0" in settings.read().split("\r\n"):
                    return
            time.sleep(0.1)
        raise RuntimeError("the tray's alert switch did not turn popups off")

    def floor_exe(self, name):
        return os.path.join(self.args.arch_build, "bench", name)

    def start_floor(self, *options, exe="bv_floor.exe"):
        floor = self.start([self.floor_exe(exe)] + list(options))
        time.sleep(1)
        return floor

    def weigh(self, *options):
        """The resident KiB of a floor started with these options, once its
        start-up has ended."""
        floor = self.start_floor("--pipe", WEIGHED_PIPE, *map(str, options))
        time.sleep(self.args.weigh)
        kib = floor.rss_kib()
        alive = floor.alive()
        self.stop(floor)
        if not alive:
            raise RuntimeError(f"the floor with {' '.join(options)} ended before it was weighed")
        return kib

    def memory_account(self, tray, floor):
        """Floors of growing weight, each with one more of what the tray has
        and the floor lacks (its libraries, then its threads), so that each
        MiB above the floor is put down to what brings it."""
        libraries = sorted(mapped_libraries(tray.pid) - mapped_libraries(floor.pid))[:self.args.libraries]
        threads = {target: self.runner("counts", target)[0]["threads"] for target in ("tray", "floor")}
        extra_threads = int(threads["tray"] - threads["floor"])
        log(f"memory: weighing what the tray has and the floor lacks, one floor each: "
            f"{len(libraries)} libraries ({', '.join(libraries)}) and {extra_threads} threads")
        base = self.weigh()
        steps = []
        for count in range(1, len(libraries) + 1):
            steps.append((f"library {libraries[count - 1]}",
                          self.weigh("--load", ",".join(libraries[:count]))))
        if extra_threads > 0:
            load = ["--load", ",".join(libraries)] if libraries else []
            steps.append((f"{extra_threads} more threads", self.weigh(*load, "--threads", extra_threads)))
        self.account = account_rows(base, steps, tray.rss_kib())

    def row(self, name, unit, tray, floor):
        self.rows.append((name, unit, float(tray), float(floor)))

    # -- measures --

    def idle(self, tray, floor, fair):
        seconds = self.args.idle
        log(f"idle: {seconds} s on the tray and both floors at once")
        watched = {"tray": tray, "floor": floor, "fair": fair}
        before = {k: (p.cpu_ms(), p.run_ms(), p.switches()) for k, p in watched.items()}
        began = time.monotonic()
        step = max(1, seconds // 6)
        while time.monotonic() - began < seconds:
            time.sleep(min(step, seconds - (time.monotonic() - began)))
            log(f"  idle {min(seconds, round(time.monotonic() - began))}/{seconds} s")
        spent = time.monotonic() - began
        after = {k: (p.cpu_ms(), p.run_ms(), p.switches()) for k, p in watched.items()}
        per_minute = {k: (after[k][0] - before[k][0]) * 60 / spent for k in watched}
        run_per_minute = {k: (after[k][1] - before[k][1]) * 60 / spent for k in watched}
        per_second = {k: (after[k][2] - before[k][2]) / spent for k in watched}
        for against, label in (("floor", "bare floor"), ("fair", "fair floor")):
            self.row(f"idle processor time, user + system, vs {label}", "ms/min", per_minute["tray"],
                     per_minute[against])
        for against, label in (("floor", "bare floor"), ("fair", "fair floor")):
            self.row(f"idle processor time, scheduler's count, vs {label}", "ms/min", run_per_minute["tray"],
                     run_per_minute[against])
        for against, label in (("floor", "bare floor"), ("fair", "fair floor")):
            self.row(f"idle context switches vs {label}", "1/s", per_second["tray"], per_second[against])

    def sampled(self, measure, count, announce):
        """One timed measure, count times on each program: the samples of each,
        in milliseconds. Every try must give a sample."""
        figures = {}
        for target in ("tray", "floor"):
            log(announce.format(count=count, target=target))
            result, samples = self.runner(measure, target, count)
            if result.get("missed", 0) or len(samples) != count:
                raise RuntimeError(f"{target}: {int(result.get('missed', 0))} of {count} tries gave no {measure} figure")
            figures[target] = samples
        return figures

    def percentile_rows(self, name, figures, fractions):
        for label, fraction in fractions:
            self.row(f"{name}, {label}", "ms", percentile(figures["tray"], fraction),
                     percentile(figures["floor"], fraction))

    def latency(self):
        log(f"timer: {self.args.alerts} ticks of a 1 ms window timer")
        _, self.timer = self.runner("timer", self.args.alerts)
        self.samples = self.sampled("latency", self.args.alerts, "latency: {count} alerts to the {target}, "
                                    "each clicked away")
        self.percentile_rows("alert latency", self.samples,
                             (("median", 0.5), ("95th percentile", 0.95), ("99th percentile", 0.99)))

    def menu(self):
        figures = self.sampled("menu", self.args.menus, "menu: {count} right clicks on the {target}'s icon")
        self.percentile_rows("menu on screen after a right click", figures,
                             (("median", 0.5), ("95th percentile", 0.95)))

    def first_menu(self):
        """From the start of each program to its menu on screen after a right
        click, the icon clicked from the moment its window exists. Each is
        started alone and ended afterwards. The tiny run leaves it out: each
        start is a tray ended by force, and the harness's check must not
        hang on what such an end leaves behind."""
        if not self.args.firsts:
            return
        figures = {}
        programs = {"tray": [self.win_home + r"\bin\BrimvaultTray.exe", self.win_home + r"\bin"],
                    "floor": ["Z:" + self.floor_exe("bv_floor.exe").replace("/", "\\")]}
        for target, argv in programs.items():
            log(f"first moment: {self.args.firsts} starts of the {target}, its icon clicked at once")
            figures[target] = []
            for _ in range(self.args.firsts):
                result, samples = self.runner("first", target, *argv)
                if result.get("missed", 0) or len(samples) != 1:
                    raise RuntimeError(f"{target}: no menu after its start")
                figures[target] += samples
            # The tray's engine may have been started by then; the next start finds none.
            self.runner("end", "Brimvault.exe")
            self.runner("end", "BrimvaultTray.exe")
        self.row("menu on screen after the program's start, median", "ms", percentile(figures["tray"], 0.5),
                 percentile(figures["floor"], 0.5))

    def standing(self, programs):
        """Resident memory (KiB) and the handle and thread counts of each."""
        figures = {}
        for target, program in programs.items():
            counts, _ = self.runner("counts", target)
            figures[target] = dict(counts, rss=program.rss_kib())
        return figures

    def load(self, programs):
        """Throughput at 1, 8 and 32 clients, then more alerts up to the
        flood's count; memory, handles and threads before, after the
        throughput runs (by then the most connections at once have come and
        gone, and the platform's pools have grown to them) and at the end."""
        before = self.standing(programs)
        messages = self.args.messages
        for clients in (1, 8, 32):
            figures = {}
            for target in programs:
                log(f"throughput: {messages} messages from {clients} clients to the {target}")
                figures[target], _ = self.runner("send", target, clients, messages)
            self.row(f"throughput with popups off, {clients} clients", "messages/s", figures["tray"]["per_second"],
                     figures["floor"]["per_second"])
            self.row(f"every message received, {clients} clients", "1 = yes", figures["tray"]["all_received"],
                     figures["floor"]["all_received"])
        time.sleep(1)
        warm = self.standing(programs)
        flood, rest = self.args.flood, self.args.flood - 3 * messages
        for target in programs:
            log(f"memory: {rest} more alerts to the {target}, {flood} in all")
            result, _ = self.runner("send", target, 8, rest)
            if not result.get("all_received"):
                raise RuntimeError(f"{target}: messages lost")
        time.sleep(1)
        ended = self.standing(programs)

        def both(figures, key):
            return [figures[target][key] for target in ("tray", "floor")]

        def growth(first, last, count):
            return [(last[t]["rss"] - first[t]["rss"]) * 1000.0 / count for t in ("tray", "floor")]

        self.row(f"resident memory growth per 1,000 alerts, all {flood}", "KiB", *growth(before, ended, flood))
        self.row(f"resident memory growth per 1,000 alerts, last {rest}", "KiB", *growth(warm, ended, rest))
        for key in ("handles", "threads"):
            self.row(f"{key} before the alerts", "count", *both(before, key))
            self.row(f"{key} after {3 * messages} alerts", "count", *both(warm, key))
            self.row(f"{key} after {flood} alerts", "count", *both(ended, key))

    # -- the run --

    def run(self):
        os.makedirs(self.args.out, exist_ok=True)
        began = time.monotonic()
        # A web server service that runs, as on the NT family: the watchdog
        # looks at it every pass and finds nothing to do.
        service = os.path.join(self.home, "apache", "WebServerService.exe")
        shutil.copyfile(os.path.join(self.args.arch_build, "standins", "Brimvault.exe"), service)
        self.runner("service", "install", "Z:" + service.replace("/", "\\"))
        try:
            self.run_measures()
        finally:
            for program in list(self.programs):
                self.stop(program)
            self.runner("end", "Brimvault.exe")
            self.runner("service", "remove")
        print(table(self.rows, self.program))
        if self.account:
            print("\n" + account_table(self.account))
        if self.timer:
            print(f"\nA 1 ms window timer (the tray's popup takes its first slide step at once rather than "
                  f"wait for one) fired here after "
                  f"{percentile(self.timer, 0.5):.1f} ms (median), {percentile(self.timer, 0.95):.1f} ms "
                  f"(95th percentile) and {percentile(self.timer, 0.99):.1f} ms (99th percentile).")
        write_csv(os.path.join(self.args.out, "results.csv"), self.rows, self.program)
        with open(os.path.join(self.args.out, "memory.csv"), "w", newline="") as out:
            writer = csv.writer(out)
            writer.writerow(["resident memory above the floor: what", "MiB"])
            writer.writerows([what, f"{mib:.3f}"] for what, mib in self.account)
        drawn = draw_latency(self.args.out, self.samples)
        log(f"results: {os.path.join(self.args.out, 'results.csv')}"
            + (f", {os.path.join(self.args.out, 'latency.png')}" if drawn else "")
            + f" ({time.monotonic() - began:.0f} s)")
        missing = [r[0] for r in self.rows if math.isnan(r[2]) or math.isnan(r[3])]
        if missing:
            raise RuntimeError("no figure for: " + ", ".join(missing))

    def run_measures(self):
        # The fair floor runs as a copy of its own, so that each program file
        # names one process.
        shutil.copyfile(self.floor_exe("bv_floor.exe"), self.floor_exe("bv_fair_floor.exe"))
        self.first_menu()
        floor = self.start_floor()
        fair = self.start_floor("--fair", "--pipe", FAIR_PIPE, exe="bv_fair_floor.exe")
        tray = self.start_tray()
        self.row("resident memory after start-up", "MiB", tray.rss_kib() / 1024, floor.rss_kib() / 1024)
        self.row("resident memory after start-up, private part", "MiB", tray.private_kib() / 1024,
                 floor.private_kib() / 1024)
        self.memory_account(tray, floor)
        self.idle(tray, floor, fair)
        self.stop(fair)
        self.latency()
        self.menu()
        # Popups off from here on, on both.
        self.alerts_off()
        self.stop(floor)
        floor = self.start_floor("--popups-off")
        self.load({"tray": tray, "floor": floor})


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--arch-build", required=True, help="the build folder of the runnable configuration")
    parser.add_argument("--home", required=True, help="the laid-out installation")
    parser.add_argument("--out", required=True, help="where results.csv and latency.png go")
    parser.add_argument("--tiny", action="store_true", help="tiny workloads, to check the harness")
    parser.add_argument("--why", default="chosen by hand", help="why this build is the one that runs here")
    args = parser.parse_args()
    full = dict(firsts=5, idle=60, alerts=200, menus=20, flood=10000, messages=1500, settle=3, weigh=3, libraries=None)
    tiny = dict(firsts=0, idle=2, alerts=3, menus=2, flood=64, messages=16, settle=1, weigh=0, libraries=1)
    for key, value in (tiny if args.tiny else full).items():
        setattr(args, key, value)
    try:
        Bench(args).run()
    except (RuntimeError, subprocess.SubprocessError, OSError) as failure:
        log(f"bench failed: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
