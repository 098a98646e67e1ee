#!/usr/bin/python3
"""Authenticode signing of the shipped Windows files: with a throw-away
certificate (a PKCS#12 file made here, its password only in the environment)
the build's sign script signs the executable, and makensis run with the
build's own arguments has the uninstaller and the installer signed as it
writes them; osslsigncode verifies all three against the certificate, each
signature digests with SHA-256 (Windows does not trust SHA-1 Authenticode
signatures), and the password shows in no output. The build's own files, made without a
certificate (BUILD_PKCS12 empty), carry no signature.

  test_signing.py SIGN_SCRIPT OSSLSIGNCODE BUILD_PKCS12 GAME.exe SETUP.exe MAKENSIS INSTALLER.nsi -- MAKENSIS_ARGS...
"""

import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SUBJECT = "/CN=Vexa Zuzorev throw-away test signer"
# osslsigncode names the file's digest in the signed content and the signer's digest of it:
# "Message digest algorithm  : SHA256", "Message digest algorithm: SHA256".
DIGEST = re.compile(r"^\s*Message digest algorithm\s*:\s*(\S+)", re.MULTILINE)
TRUSTED_DIGESTS = {"SHA256"}


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env, timeout=240)


def make_certificate(folder, password):
    """A self-signed code-signing certificate: (PKCS#12 file, certificate PEM)."""
    key, cert, pkcs12 = folder / "key.pem", folder / "cert.pem", folder / "signer.p12"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", SUBJECT, "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pkcs12,
                    "-passout", "env:VEXA_TEST_PASSWORD"],
                   check=True, capture_output=True, env=dict(os.environ, VEXA_TEST_PASSWORD=password))
    return pkcs12, cert


def signature_failures(osslsigncode, cert, path, what):
    """Why the signature of `path` would not stand on Windows: it does not verify against
    `cert`, or a digest in it is not SHA-256; [] when it stands."""
    result = run([osslsigncode, "verify", "-CAfile", str(cert), "-in", str(path)])
    output = result.stdout + result.stderr
    if result.returncode != 0 or "Signature verification: ok" not in output:
        return [f"the signed {what} does not verify"]
    digests = DIGEST.findall(output)
    if len(digests) < 2 or not set(digests) <= TRUSTED_DIGESTS:
        return [f"the signed {what} digests with {digests}, not only {sorted(TRUSTED_DIGESTS)}"]
    return []


def signed_at_all(osslsigncode, path):
    result = run([osslsigncode, "verify", "-in", str(path)])
    return "No signature found" not in result.stdout + result.stderr


def main(sign, osslsigncode, build_pkcs12, exe, setup, makensis, script, separator, *makensis_args):
    assert separator == "--"
    failures = []
    for built in (exe, setup) if not build_pkcs12 else ():
        if signed_at_all(osslsigncode, built):
            failures.append(f"{built} is signed though the build has no certificate")

    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        password = "pw-" + secrets.token_hex(12)
        pkcs12, cert = make_certificate(folder, password)
        env = dict(os.environ, VEXA_SIGN_PKCS12=str(pkcs12), VEXA_SIGN_PASSWORD=password,
                   VEXA_SIGN_TIMESTAMP_URL="")  # no timestamp server is reachable here
        outputs = []

        game = folder / "vexa-zuzorev.exe"
        shutil.copy(exe, game)
        signing = run([sign, str(game)], env)
        outputs.append(signing.stdout + signing.stderr)
        if signing.returncode != 0:
            failures.append(f"signing the executable failed: {signing.stderr}")
        else:
            failures += signature_failures(osslsigncode, cert, game, "executable")

        # The uninstaller and the installer as makensis hands them to the sign
        # script; the wrapper keeps a copy of each once it is signed.
        kept = folder / "finalized"
        kept.mkdir()
        wrapper = folder / "sign-and-keep.sh"
        wrapper.write_text(f'#!/bin/sh\n"{sign}" "$1" && cp "$1" "{kept}/$(basename "$1")"\n')
        wrapper.chmod(0o755)
        out = folder / "setup.exe"
        args = [arg for arg in makensis_args if not arg.startswith("-DSIGN=")]
        build = run([makensis, *args, f"-DSIGN={wrapper}", f"-DEXE={game}", f"-DOUTFILE={out}", script], env)
        outputs.append(build.stdout + build.stderr)
        if build.returncode != 0:
            failures.append(f"makensis failed: {build.stdout[-2000:]}")
        finalized = sorted(kept.iterdir())
        uninstallers = [path for path in finalized if path.name != out.name]
        if len(finalized) != 2 or len(uninstallers) != 1:
            failures.append(f"makensis handed over {[p.name for p in finalized]}, not the uninstaller and the installer")
        for path in uninstallers:
            failures += signature_failures(osslsigncode, cert, path, "uninstaller")
        if out.exists():
            failures += signature_failures(osslsigncode, cert, out, "installer")
        if any(password in text for text in outputs):
            failures.append("the password shows in the build's output")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
