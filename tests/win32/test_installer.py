#!/usr/bin/python3
"""The Windows installer under Wine: a silent per-user install, which starts
nothing, puts the game, the WebView2 loader, the uninstaller, a Start-menu
shortcut and the uninstall entry (with publisher and size) in place; while
the installed game runs, a silent install or uninstall fails and changes
nothing; once it has ended, a silent uninstall removes them all and the
window placement the game stored under HKCU\\Software\\Vexa Zuzorev, and leaves
the player's data (the runtime's user-data folder beside the executable). The
installed game is the stripped executable: its debug information never
travels in the installer.

  test_installer.py WINE_RUN PREFIX SETUP.exe HOST_PROBE.exe
"""

import getpass
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

RUN_TIMEOUT_S = 240
# A silent install takes seconds; longer means it left a program running.
SILENT_INSTALL_TIMEOUT_S = 120
# How long the probe keeps the running game's message box open: the game runs meanwhile.
GAME_RUNS_MS = 60000
PRODUCT = "Vexa Zuzorev"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VexaZuzorev"
STATE_KEY = r"HKCU\Software\Vexa Zuzorev"


def wine(wine_run, prefix, *args, wait=False, timeout=RUN_TIMEOUT_S):
    """Runs a program in the prefix; on a time-out its display, and so every
    program on it, is ended before TimeoutExpired is raised."""
    env = dict(os.environ, WINE_RUN_WAIT="1") if wait else None
    with subprocess.Popen(["bash", wine_run, prefix, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, env=env, start_new_session=True) as process:
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), check=False)
            raise
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)


def registry_value(wine_run, prefix, name):
    """The uninstall entry's value `name` as (type, data) from `reg query`, or None."""
    query = wine(wine_run, prefix, "reg", "query", UNINSTALL_KEY, "/v", name)
    for line in query.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == name:
            return parts[1], parts[2].strip()
    return None


def while_game_runs(wine_run, prefix, setup, probe, install, failures):
    """Starts the installed game (it waits behind its message box: no runtime
    here) and checks that a silent install and uninstall refuse to touch it."""
    game = install / "vexa-zuzorev.exe"
    before = {path: path.read_bytes() for path in sorted(install.iterdir()) if path.is_file()}
    running = subprocess.Popen(["bash", wine_run, prefix, probe, str(game), str(GAME_RUNS_MS)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        deadline = time.monotonic() + RUN_TIMEOUT_S
        for line in running.stdout:
            if line.startswith("box: text=") or time.monotonic() > deadline:
                break
        else:
            failures.append("the installed game did not start")
            return
        run = wine(wine_run, prefix, setup, "/S")
        if run.returncode == 0:
            failures.append("a silent install while the game runs exited with 0")
        run = uninstall_in_place(wine_run, prefix, install)
        if run.returncode == 0:
            failures.append("a silent uninstall while the game runs exited with 0")
        after = {path: path.read_bytes() for path in sorted(install.iterdir()) if path.is_file()}
        if after != before:
            failures.append("files changed while the game ran: "
                            f"{sorted(str(p.name) for p in set(before) ^ set(after) or after)}")
    finally:
        running.stdout.close()
        running.wait(timeout=RUN_TIMEOUT_S + GAME_RUNS_MS / 1000)


def windows_path(path):
    """`path` as Wine's Z: drive names it."""
    return "Z:" + str(path).replace("/", "\\")


def uninstall_in_place(wine_run, prefix, install):
    """Runs the silent uninstaller in its own folder (`_?=`), so that the exit
    code is its own rather than that of the launcher that hands the work to a
    copy of itself. Through a batch file: `_?=` must come unquoted, and the
    folder's name has a space."""
    folder = windows_path(install)
    script = Path(prefix) / "drive_c" / "uninstall-in-place.cmd"
    script.write_text(f'cd /d "{folder}"\r\nuninstall.exe /S _?={folder}\r\nexit /b %errorlevel%\r\n')
    return wine(wine_run, prefix, "cmd", "/c", "C:\\uninstall-in-place.cmd")


def main(wine_run, prefix, setup, probe):
    user = os.environ.get("USER") or getpass.getuser()
    profile = Path(prefix) / "drive_c" / "users" / user
    install = profile / "AppData" / "Local" / "Programs" / PRODUCT
    menu = profile / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / PRODUCT
    installed = [install / "vexa-zuzorev.exe", install / "WebView2Loader.dll", install / "uninstall.exe",
                 menu / f"{PRODUCT}.lnk"]
    failures = []
    shutil.rmtree(install, ignore_errors=True)
    shutil.rmtree(menu, ignore_errors=True)

    # Waiting for every process of the prefix: a silent install starts nothing
    # (the game, without a runtime here, would wait behind its box for good).
    try:
        run = wine(wine_run, prefix, setup, "/S", wait=True, timeout=SILENT_INSTALL_TIMEOUT_S)
        if run.returncode != 0:
            failures.append(f"silent install exited with {run.returncode}: {run.stderr}")
    except subprocess.TimeoutExpired:
        failures.append("a program the silent install started is still running")
    for path in installed:
        if not path.is_file() or path.stat().st_size == 0:
            failures.append(f"not installed: {path}")
    if installed[0].is_file() and not installed[0].read_bytes().startswith(b"MZ"):
        failures.append("the installed game is not an executable")
    elif installed[0].is_file() and b".debug_info" in installed[0].read_bytes():
        failures.append("the installed game carries its debug information")
    query = wine(wine_run, prefix, "reg", "query", UNINSTALL_KEY, "/v", "DisplayVersion")
    if "0.2.0" not in query.stdout:
        failures.append(f"no uninstall entry with version 0.2.0: {query.stdout} {query.stderr}")
    publisher = registry_value(wine_run, prefix, "Publisher")
    if publisher != ("REG_SZ", "Vexa Zuzorev developers"):
        failures.append(f"the uninstall entry's publisher is {publisher}")
    size = registry_value(wine_run, prefix, "EstimatedSize")
    installed_kib = sum(path.stat().st_size for path in installed[:3] if path.is_file()) // 1024
    # GetSize rounds each file down to whole KiB.
    if not size or size[0] != "REG_DWORD" or not 0 <= installed_kib - int(size[1], 16) <= 3:
        failures.append(f"EstimatedSize {size} is not the installed {installed_kib} KiB")

    while_game_runs(wine_run, prefix, setup, probe, install, failures)

    # What the game's web view keeps: it must survive the uninstall.
    progress = install / "vexa-zuzorev.exe.WebView2" / "EBWebView" / "Default" / "Local Storage" / "000003.log"
    progress.parent.mkdir(parents=True, exist_ok=True)
    progress.write_bytes(b"vexaSave")
    # The window placement the game stores at close.
    wine(wine_run, prefix, "reg", "add", STATE_KEY, "/v", "Left", "/t", "REG_SZ", "/d", "40", "/f")

    # The uninstaller copies itself away, starts the copy and returns at once:
    # wait for every process of the prefix.
    run = wine(wine_run, prefix, str(install / "uninstall.exe"), "/S", wait=True)
    if run.returncode != 0:
        failures.append(f"silent uninstall exited with {run.returncode}: {run.stderr}")
    for path in installed:
        if path.exists():
            failures.append(f"left after uninstall: {path}")
    if menu.exists():
        failures.append(f"Start-menu folder left: {menu}")
    left = sorted(str(p.relative_to(install)) for p in install.rglob("*") if p.is_file()) if install.exists() else []
    if left != [str(progress.relative_to(install))]:
        failures.append(f"files left besides the player's data: {left}")
    query = wine(wine_run, prefix, "reg", "query", UNINSTALL_KEY)
    if query.returncode == 0:
        failures.append("uninstall entry left in the registry")
    query = wine(wine_run, prefix, "reg", "query", STATE_KEY)
    if query.returncode == 0:
        failures.append("the window placement key left in the registry")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
