#!/usr/bin/python3
"""The shipped Windows files read back as PE files: the game's executable is
small, without debug sections, with a debug link to its separate debug file;
it carries the application manifest (per-monitor v2 DPI awareness with the
per-monitor fallback, Common Controls 6, supportedOS from Windows 7 to 11,
asInvoker) and a version block with CompanyName and LegalCopyright; the
installer carries its own DPI-aware, themed manifest and the same two entries.
The game offers the same bootstrapper address that the build gives the
installer.

  test_release_files.py GAME.exe SETUP.exe COMPANY COPYRIGHT BOOTSTRAPPER_URL
"""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path

import pefile

MAX_EXE_BYTES = 2 * 1024 * 1024
RT_MANIFEST = 24
COMMON_CONTROLS = ("Microsoft.Windows.Common-Controls", "6.0.0.0")
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def section_name(pe, section):
    """A section's name; a long one ("/N") is at offset N of the COFF string table."""
    name = section.Name.rstrip(b"\0").decode()
    if not name.startswith("/"):
        return name
    header = pe.FILE_HEADER
    table = header.PointerToSymbolTable + header.NumberOfSymbols * 18
    start = table + int(name[1:])
    return pe.__data__[start:pe.__data__.find(b"\0", start)].decode()


def section_names(pe):
    return [section_name(pe, section) for section in pe.sections]


def manifest(pe):
    """The parsed RT_MANIFEST resource, or None."""
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                return ET.fromstring(pe.get_data(data.OffsetToData, data.Size))
    return None


def local(tag):
    return tag.rsplit("}", 1)[-1]


def elements(root, name):
    return [element for element in root.iter() if local(element.tag) == name]


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def check_manifest(what, root, failures, want_v2_first):
    if root is None:
        failures.append(f"{what}: no application manifest")
        return
    awareness = [e.text.replace(" ", "").lower() for e in elements(root, "dpiAwareness")]
    if want_v2_first and awareness != ["permonitorv2,permonitor"]:
        failures.append(f"{what}: dpiAwareness {awareness}, not PerMonitorV2 with the PerMonitor fallback")
    if not want_v2_first and (not awareness or not awareness[0].startswith("permonitorv2")):
        failures.append(f"{what}: dpiAwareness {awareness} does not start with PerMonitorV2")
    aware = [e.text.strip().lower() for e in elements(root, "dpiAware")]
    if want_v2_first and aware != ["true/pm"]:
        failures.append(f"{what}: dpiAware {aware}, not true/pm for older Windows")
    if not want_v2_first and aware != ["true"]:
        failures.append(f"{what}: dpiAware {aware}, not true")
    dependencies = {(e.get("name"), e.get("version")) for dependency in elements(root, "dependentAssembly")
                    for e in elements(dependency, "assemblyIdentity")}
    if COMMON_CONTROLS not in dependencies:
        failures.append(f"{what}: no Common Controls 6 dependency ({dependencies})")
    systems = {e.get("Id").lower() for e in elements(root, "supportedOS")}
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in systems]
    if missing:
        failures.append(f"{what}: supportedOS lacks {missing}")
    levels = [e.get("level") for e in elements(root, "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        failures.append(f"{what}: execution level {levels}, not asInvoker")


def check_version(what, pe, company, copyright_, failures):
    strings = version_strings(pe)
    for key, expected in (("CompanyName", company), ("LegalCopyright", copyright_), ("ProductName", "Vexa Zuzorev")):
        if strings.get(key) != expected:
            failures.append(f"{what}: {key} is {strings.get(key)!r}, not {expected!r}")


def main(exe, setup, company, copyright_, bootstrapper):
    failures = []
    exe = Path(exe)
    game = pefile.PE(str(exe))
    size = exe.stat().st_size
    print(f"{exe.name}: {size} bytes, sections {section_names(game)}")
    if size >= MAX_EXE_BYTES:
        failures.append(f"the executable has {size} bytes, not under {MAX_EXE_BYTES}")
    debug_sections = [name for name in section_names(game) if name.startswith((".debug", ".zdebug"))]
    if debug_sections:
        failures.append(f"the executable keeps debug sections {debug_sections}")
    link = next((s for s in game.sections if section_name(game, s) == ".gnu_debuglink"), None)
    debug_file = exe.with_name(exe.name + ".debug")
    if not link or not link.get_data().startswith(debug_file.name.encode() + b"\0"):
        failures.append(f"no debug link naming {debug_file.name}")
    if not debug_file.is_file() or ".debug_info" not in section_names(pefile.PE(str(debug_file), fast_load=True)):
        failures.append(f"no debug information in {debug_file}")
    check_manifest("the executable", manifest(game), failures, want_v2_first=True)
    check_version("the executable", game, company, copyright_, failures)
    if bootstrapper.encode("utf-16-le") + b"\0\0" not in exe.read_bytes():
        failures.append(f"the executable does not offer the installer's bootstrapper address {bootstrapper}")

    installer = pefile.PE(setup)
    check_manifest("the installer", manifest(installer), failures, want_v2_first=False)
    check_version("the installer", installer, company, copyright_, failures)

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
