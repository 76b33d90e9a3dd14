#!/usr/bin/env python3
"""Load and kill figures for Kestrelbatch on one sandbox desk and one log.

    tests/stress/load_and_kill.py BIN_DIR [--workers 16] [--runs 100] [--kills 200]

BIN_DIR holds the built Kestrelbatch and kestrel-sandbox. The script works in
a scratch directory of its own (a copy of the executable, its settings file, a
new desk, one request folder) and prints its figures:

load  WORKERS parallel workers each create RUNS tickets through one desk and
      one log: every response is whole, the desk holds one ticket per
      successful create, the log holds exactly the lines of the runs and no
      torn line.
kill  KILLS ticket creates, each killed with SIGKILL at a random moment of its
      run: no response file is ever partial, the next runs leave no staged
      file of a killed run behind, and the desk passes SQLite's integrity
      check.

Exit status 0 when every check held, 1 otherwise.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

LOGIN_PASSWORD = "stress-login-pass"
USER_PASSWORD = "stress-user-pass"
LOG_LINE = re.compile(rb"\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2} [AP]M)? - [^\r\n]*")
CREATED = re.compile(
    rb"REQUEST_RETURN_CODE\|1\|1\|0\r\nREQUEST_ERROR_MSG\|1\|1\|Problem Ticked Created\.\r\n"
    rb"REQUEST_PROBLEM_ID\|1\|1\|PRB\d+\r\nREQUEST_DATE_CREATED\|1\|1\|[0-9: -]+\r\n")
WHOLE = re.compile(rb"([A-Z_]+\|1\|1\|[^\r\n]*\r\n)+")


class Install:
    def __init__(self, bin_dir, root):
        self.root = root
        self.bin = os.path.join(root, "bin")
        self.requests = os.path.join(root, "requests")
        os.makedirs(self.bin)
        os.makedirs(self.requests)
        self.exe = os.path.join(self.bin, "Kestrelbatch")
        shutil.copy2(os.path.join(bin_dir, "Kestrelbatch"), self.exe)
        self.desk = os.path.join(self.bin, "desk.sqlite")
        self.log = os.path.join(self.bin, "Kestrelbatch.log")
        env = dict(os.environ, KESTREL_SANDBOX_LOGIN_PASSWORD=LOGIN_PASSWORD,
                   KESTREL_SANDBOX_USER_PASSWORD=USER_PASSWORD)
        subprocess.run([os.path.join(bin_dir, "kestrel-sandbox"), "create", self.desk],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        registry = os.path.join(self.bin, "Kestrelbatch.reg")
        with open(registry, "wb") as out:
            out.write(b"Windows Registry Editor Version 5.00\r\n\r\n"
                      b"[HKEY_LOCAL_MACHINE\\Software\\Larkmoor Software, Inc.\\Pellanor\\1.0"
                      b"\\Settings\\DB]\r\n\"User\"=\"kestrel\"\r\n"
                      b"\"Password\"=\"" + LOGIN_PASSWORD.encode() + b"\"\r\n"
                      b"\"Server\"=\"sandbox:desk.sqlite\"\r\n")
        self.env = dict(os.environ, KESTRELBATCH_REGISTRY=registry, LC_ALL="C.UTF-8")

    def write_create_request(self, name):
        lines = ["REQUEST_TYPE=REQUEST_PROBLEM", "REQUEST_METHOD=REQUEST_ADD",
                 "REQUEST_OBJECT_CID=0001", "REQUEST_OBJECT_ID=1", "REQUEST_USER_ID=demo",
                 "REQUEST_PASSWORD=" + USER_PASSWORD, "REQUEST_SYSTEM=WEBSHOP",
                 "REQUEST_COMPONENT=HTTPD", "REQUEST_ITEM=web-01", "REQUEST_MODULE=TLS",
                 "REQUEST_SEVERITY=2", "REQUEST_PROBLEM_CODE=SW01",
                 "REQUEST_DESCRIPTION=stress " + name, "REQUEST_PROBLEM_TYPE=INCIDENT"]
        with open(os.path.join(self.requests, name + ".in"), "wb") as out:
            for line in lines:
                key, value = line.split("=", 1)
                out.write(f"{key}|1|1|{value}\r\n".encode())

    def start(self, name):
        return subprocess.Popen([self.exe, name, self.requests], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def run(self, name):
        self.write_create_request(name)
        self.start(name).wait()
        return self.response(name)

    def response(self, name):
        try:
            with open(os.path.join(self.requests, name + ".out"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def log_lines(self):
        with open(self.log, "rb") as f:
            data = f.read()
        lines = data.split(b"\r\n")
        torn = [line for line in lines[:-1] if not LOG_LINE.fullmatch(line)]
        if lines[-1]:
            torn.append(lines[-1])  # no line end after the last line
        return len(lines) - 1, torn

    def tickets(self):
        with sqlite3.connect(f"file:{self.desk}?mode=ro", uri=True) as db:
            table = next(name for (name,) in db.execute(
                "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '%ticket%'"))
            return db.execute(f"SELECT COUNT(*) FROM {table}").fetchone()[0]

    def integrity(self):
        with sqlite3.connect(f"file:{self.desk}?mode=ro", uri=True) as db:
            return db.execute("PRAGMA integrity_check").fetchone()[0]

    def staged_files(self):
        return [n for n in os.listdir(self.requests) if n.startswith(".kb.")]


def load(install, workers, runs):
    """WORKERS x RUNS parallel creates; returns (figures, failures)."""
    failures = []
    os.remove(install.log) if os.path.exists(install.log) else None
    tickets_before = install.tickets()
    solo = install.run("solo")
    if not CREATED.fullmatch(solo or b""):
        return {}, [f"a single create did not succeed: {solo!r}"]
    lines_per_run, _ = install.log_lines()
    os.remove(install.log)
    tickets_before = install.tickets()

    def worker(w):
        results = []
        for r in range(runs):
            results.append(install.run(f"w{w}r{r}"))
        return results

    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        responses = [resp for batch in pool.map(worker, range(workers)) for resp in batch]
    seconds = time.monotonic() - started
    created = sum(1 for resp in responses if resp and CREATED.fullmatch(resp))
    whole = sum(1 for resp in responses if resp and WHOLE.fullmatch(resp))
    log_count, torn = install.log_lines()
    tickets = install.tickets() - tickets_before
    figures = {"runs": len(responses), "responses whole": whole, "creates answered": created,
               "tickets added": tickets, "log lines": log_count,
               "log lines expected": lines_per_run * len(responses), "torn log lines": len(torn),
               "seconds": round(seconds, 1)}
    if whole != len(responses):
        failures.append("a response is missing or not whole")
    if tickets != created:
        failures.append("tickets added differ from successful creates")
    if created == len(responses) and log_count != lines_per_run * len(responses):
        failures.append("log line count differs from the runs' lines")
    if torn:
        failures.append(f"torn log lines: {torn[:3]!r}")
    return figures, failures


def kill(install, kills, parallel=4, seed=None):
    """KILLS creates killed at random moments; returns (figures, failures)."""
    rng = random.Random(seed)
    # The time of a whole run bounds the kill moments.
    started = time.monotonic()
    install.run("timing")
    run_seconds = time.monotonic() - started
    tickets_before = install.tickets()

    def one(i):
        name = f"k{i}"
        install.write_create_request(name)
        process = install.start(name)
        time.sleep(rng.uniform(0, run_seconds * 1.2))
        process.send_signal(signal.SIGKILL)
        process.wait()
        left_staged = any(n.startswith(f".kb.{process.pid}.") for n in install.staged_files())
        return install.response(name), process.returncode, left_staged

    with concurrent.futures.ThreadPoolExecutor(parallel) as pool:
        outcomes = list(pool.map(one, range(kills)))
    killed = sum(1 for _, code, _ in outcomes if code == -signal.SIGKILL)
    left_staged = sum(1 for _, _, staged in outcomes if staged)
    answered = [resp for resp, _, _ in outcomes if resp is not None]
    partial = [resp for resp in answered if not CREATED.fullmatch(resp)]
    staged_after_kills = len(install.staged_files())
    for i in range(3):
        install.run(f"after{i}")
    staged_left = install.staged_files()
    _, torn = install.log_lines()
    integrity = install.integrity()
    figures = {"runs": kills, "killed before their end": killed,
               "responses written": len(answered), "partial responses": len(partial),
               "tickets added": install.tickets() - tickets_before - 3,
               "killed runs that left a staged file": left_staged,
               "staged files after the kills": staged_after_kills,
               "staged files after the next runs": len(staged_left),
               "torn log lines": len(torn), "desk integrity": integrity,
               "kill window ms": round(run_seconds * 1200, 1)}
    failures = []
    if partial:
        failures.append(f"partial responses: {partial[:3]!r}")
    if staged_left:
        failures.append(f"staged files left: {staged_left}")
    if torn:
        failures.append(f"torn log lines: {torn[:3]!r}")
    if integrity != "ok":
        failures.append(f"desk integrity: {integrity}")
    return figures, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir")
    parser.add_argument("--workers", type=int, default=16)
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--seed", type=int)
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    failures = []
    with tempfile.TemporaryDirectory(prefix="kestrel-stress-") as root:
        install = Install(bin_dir, root)
        for title, (figures, failed) in (
                ("load", load(install, args.workers, args.runs)),
                ("kill", kill(install, args.kills, seed=args.seed))):
            print(f"== {title}")
            for key, value in figures.items():
                print(f"  {key}: {value}")
            for failure in failed:
                print(f"  FAILED: {failure}")
            failures += failed
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
