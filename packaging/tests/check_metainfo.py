"""The metainfo validates with no remark at all, pedantic ones included, under the
machine's AppStream validator: 0.16 on Debian 12, 1.0 on Debian 13.

AppStream 1.0 asks for the developer as a <developer> element and calls
<developer_name> deprecated; 0.16 does not know the element yet and says so in
one remark, the only one let through, and only from a validator older than 1.0.

usage: check_metainfo.py <appstreamcli> <metainfo file> [<command prefix>...]
The command prefix (for example `chroot DIR`) runs the validator in another system;
the file is then a path in that system.
"""
import re
import subprocess
import sys

# "I: io.example.App:7: unknown-tag developer"
REMARK = re.compile(r"^([EWIP]): [^:]+:[^:]*: (\S+)(?: (.*))?$")
# What AppStream 0.16 may say about the form AppStream 1.0 asks for.
PRE_1_0_ALLOWED = {("I", "unknown-tag", "developer")}


def version(command):
    """(major, minor) of the validator run by command."""
    out = subprocess.run([*command, "--version"], check=True, capture_output=True, text=True).stdout
    found = re.search(r"(\d+)\.(\d+)", out)
    if not found:
        raise SystemExit(f"cannot read the AppStream version from {out!r}")
    return int(found[1]), int(found[2])


def remarks(output):
    """(severity letter, tag, detail) for every remark in the validator's output."""
    found = []
    for line in output.splitlines():
        match = REMARK.match(line.strip())
        if match:
            found.append((match[1], match[2], (match[3] or "").strip()))
    return found


def check(command, metainfo):
    """Failures of metainfo under the validator run by command (its argv prefix)."""
    ver = version(command)
    run = subprocess.run([*command, "validate", "--no-net", "--pedantic", "--no-color", metainfo],
                         capture_output=True, text=True)
    print(f"AppStream {ver[0]}.{ver[1]}:\n{run.stdout.strip()}")
    allowed = PRE_1_0_ALLOWED if ver < (1, 0) else set()
    failures = [f"{s}: {tag} {detail}".strip() for s, tag, detail in remarks(run.stdout)
                if (s, tag, detail) not in allowed]
    if run.returncode != 0:
        failures.append(f"the validator exited with {run.returncode}")
    return failures


def main(appstreamcli, metainfo, *prefix):
    failures = check([*prefix, appstreamcli], metainfo)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
