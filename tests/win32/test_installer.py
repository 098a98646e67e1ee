#!/usr/bin/python3
"""The Windows installer under Wine: a silent per-user install puts the game,
the WebView2 loader, the uninstaller, a Start-menu shortcut and the uninstall
entry in place; a silent uninstall removes them all and leaves the player's
data (the runtime's user-data folder beside the executable).

  test_installer.py WINE_RUN PREFIX SETUP.exe
"""

import getpass
import os
import shutil
import subprocess
import sys
from pathlib import Path

RUN_TIMEOUT_S = 240
PRODUCT = "Vexa Zuzorev"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VexaZuzorev"


def wine(wine_run, prefix, *args, wait=False):
    env = dict(os.environ, WINE_RUN_WAIT="1") if wait else None
    return subprocess.run(["bash", wine_run, prefix, *args], capture_output=True, text=True, timeout=RUN_TIMEOUT_S,
                          env=env)


def main(wine_run, prefix, setup):
    user = os.environ.get("USER") or getpass.getuser()
    profile = Path(prefix) / "drive_c" / "users" / user
    install = profile / "AppData" / "Local" / "Programs" / PRODUCT
    menu = profile / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / PRODUCT
    installed = [install / "vexa-zuzorev.exe", install / "WebView2Loader.dll", install / "uninstall.exe",
                 menu / f"{PRODUCT}.lnk"]
    failures = []
    shutil.rmtree(install, ignore_errors=True)
    shutil.rmtree(menu, ignore_errors=True)

    run = wine(wine_run, prefix, setup, "/S")
    if run.returncode != 0:
        failures.append(f"silent install exited with {run.returncode}: {run.stderr}")
    for path in installed:
        if not path.is_file() or path.stat().st_size == 0:
            failures.append(f"not installed: {path}")
    if installed[0].is_file() and not installed[0].read_bytes().startswith(b"MZ"):
        failures.append("the installed game is not an executable")
    query = wine(wine_run, prefix, "reg", "query", UNINSTALL_KEY, "/v", "DisplayVersion")
    if "0.2.0" not in query.stdout:
        failures.append(f"no uninstall entry with version 0.2.0: {query.stdout} {query.stderr}")

    # What the game's web view keeps: it must survive the uninstall.
    progress = install / "vexa-zuzorev.exe.WebView2" / "EBWebView" / "Default" / "Local Storage" / "000003.log"
    progress.parent.mkdir(parents=True, exist_ok=True)
    progress.write_bytes(b"vexaSave")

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

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
