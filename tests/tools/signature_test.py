#!/usr/bin/python3
"""The Authenticode signatures of what ships: the deliverables as the build signs them
(ship_module ... SIGNED) and the installer (tools/make-installer), checked as Windows checks
them (signature_check, WinVerifyTrust, in a scratch prefix that trusts the project's test
CA) and by osslsigncode; a copy with one byte changed and a copy without its signature are
refused. Signing keeps the header fields that key a module in the symbol store.
tools/sign-module hands a certificate's password to osslsigncode in a private file only.
Needs both build trees (win64 and win32).

What Wine 8's WinVerifyTrust does not check, so that no case here expects it of Wine: a
chain that ends at a root nobody trusts is accepted (measured with a certificate of another,
untrusted CA), and an MSI package's digest is not compared, so a changed package still
passes there; osslsigncode's cases cover both."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from scratch_prefix import ROOT, ScratchPrefix, windows_path

sys.path.insert(0, os.path.join(ROOT, "tools"))
import pefile  # noqa: E402
from crashreports import symbol_store  # noqa: E402

SIGNER = "Corvane Limited"
SHIPPED = {
    "tablinx.dll": os.path.join(ROOT, "out", "win64", "Win", "BrowserHelperObject", "shipped", "tablinx.dll"),
    "enrolix.exe": os.path.join(ROOT, "out", "win32", "Win", "ie_plugin", "enrolix", "shipped", "enrolix.exe"),
}
SIGNATURE_CHECK = os.path.join(ROOT, "out", "win64", "standins", "hosts", "signature_check.exe")
SYMBOL_STORE = os.path.join(ROOT, "out", "symbols")

folder = None
test_ca = None
files = {}


def changed_copy(source, target):
    """A copy with one byte in the middle inverted, inside what the signature covers."""
    with open(source, "rb") as file:
        data = bytearray(file.read())
    data[len(data) // 2] ^= 0xFF
    with open(target, "wb") as file:
        file.write(data)


def setUpModule():
    global folder, test_ca
    for path in [*SHIPPED.values(), SIGNATURE_CHECK]:
        if not os.path.isfile(path):
            raise RuntimeError("build win64 and win32 first: %s is missing" % path)
    folder = tempfile.mkdtemp(prefix="signature-test-")
    test_ca = subprocess.run([os.path.join(ROOT, "tools", "test-signing-certificate")], check=True,
                             capture_output=True, text=True).stdout.strip()
    for name, shipped in SHIPPED.items():
        files[name] = shutil.copy(shipped, os.path.join(folder, name))
    files["Vantrel.msi"] = os.path.join(folder, "Vantrel.msi")
    subprocess.run([os.path.join(ROOT, "tools", "make-installer"), files["Vantrel.msi"]], check=True)
    for name in list(files):
        base, extension = os.path.splitext(name)
        files["changed" + extension] = os.path.join(folder, "changed" + extension)
        changed_copy(files[name], files["changed" + extension])
        files["unsigned" + extension] = os.path.join(folder, "unsigned" + extension)
        subprocess.run(["osslsigncode", "remove-signature", "-in", files[name], "-out", files["unsigned" + extension]],
                       check=True, capture_output=True)


def tearDownModule():
    shutil.rmtree(folder, ignore_errors=True)


def osslsigncode_verify(path, ca_file):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", ca_file, "-in", path], capture_output=True,
                          text=True)


class AsWindowsChecksThem(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("signatures")
        names = ["tablinx.dll", "enrolix.exe", "Vantrel.msi", "changed.dll", "changed.exe", "unsigned.dll",
                 "unsigned.exe", "unsigned.msi"]
        cls.check = cls.prefix.run(windows_path(SIGNATURE_CHECK), "--trust", windows_path(test_ca + "/ca.cer"),
                                   *[windows_path(files[name]) for name in names])
        cls.lines = {}
        for line in cls.check.stdout.splitlines():
            path, _, verdict = line.partition(": ")
            cls.lines[os.path.basename(path.replace("\\", "/"))] = verdict

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()

    def test_verdicts(self):
        cases = [
            ("tablinx.dll", 'trusted, signed by "%s"' % SIGNER),
            ("enrolix.exe", 'trusted, signed by "%s"' % SIGNER),
            ("Vantrel.msi", 'trusted, signed by "%s"' % SIGNER),
            ("changed.dll", "not trusted (0x80096010 TRUST_E_BAD_DIGEST)"),
            ("changed.exe", "not trusted (0x80096010 TRUST_E_BAD_DIGEST)"),
            ("unsigned.dll", "not trusted (0x800B0100 TRUST_E_NOSIGNATURE)"),
            ("unsigned.exe", "not trusted (0x800B0100 TRUST_E_NOSIGNATURE)"),
            ("unsigned.msi", "not trusted (0x800B0100 TRUST_E_NOSIGNATURE)"),
        ]
        for name, verdict in cases:
            with self.subTest(file=name):
                self.assertEqual(self.lines.get(name), verdict, self.check.stdout)

    def test_exits_non_zero_when_a_file_is_not_trusted(self):
        self.assertEqual(self.check.returncode, 1)
        trusted = self.prefix.run(windows_path(SIGNATURE_CHECK), windows_path(files["tablinx.dll"]))
        self.assertEqual(trusted.returncode, 0, trusted.stdout)


class AsOsslsigncodeChecksThem(unittest.TestCase):
    def test_verdicts(self):
        cases = [(name, True) for name in ("tablinx.dll", "enrolix.exe", "Vantrel.msi")] + \
                [(name, False) for name in ("changed.dll", "changed.exe", "changed.msi", "unsigned.dll",
                                            "unsigned.exe", "unsigned.msi")]
        for name, valid in cases:
            with self.subTest(file=name):
                verify = osslsigncode_verify(files[name], os.path.join(test_ca, "ca.pem"))
                self.assertEqual(verify.returncode == 0, valid, verify.stdout + verify.stderr)
                if valid:
                    self.assertIn("Subject: /O=%s/CN=%s\n" % (SIGNER, SIGNER), verify.stdout)

    def test_a_signature_counts_only_with_its_ca(self):
        other_ca = os.path.join(folder, "other-ca.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=Another CA", "-keyout", os.path.join(folder, "other-ca.key"), "-out", other_ca],
                       check=True, capture_output=True)
        self.assertNotEqual(osslsigncode_verify(files["tablinx.dll"], other_ca).returncode, 0)


class SigningKeepsTheSymbolStoreKey(unittest.TestCase):
    def test_signed_and_unsigned_module_have_one_key_which_the_store_holds(self):
        for name, extension in (("tablinx.dll", ".dll"), ("enrolix.exe", ".exe")):
            with self.subTest(module=name):
                keys = []
                for path in (files[name], files["unsigned" + extension]):
                    image = pefile.PE(path, fast_load=True)
                    keys.append((image.FILE_HEADER.TimeDateStamp, image.OPTIONAL_HEADER.SizeOfImage))
                    image.close()
                self.assertEqual(keys[0], keys[1])
                self.assertIsNotNone(symbol_store.find_image(SYMBOL_STORE, name, *keys[0]))


class PasswordOfTheMakersCertificate(unittest.TestCase):
    """tools/sign-module with a password-protected PKCS#12 file, through a stand-in
    osslsigncode that records its arguments and the password file it is handed, then runs
    the real one."""

    PASSWORD = "s3cret-Signing-Pass"

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="sign-module-test-")
        keys = os.path.join(cls.work, "keys.pem")
        subprocess.run(["openssl", "pkcs12", "-in", os.path.join(test_ca, "signing.p12"), "-passin", "pass:",
                        "-nodes", "-out", keys], check=True, capture_output=True)
        cls.pkcs12 = os.path.join(cls.work, "maker.p12")
        subprocess.run(["openssl", "pkcs12", "-export", "-in", keys, "-passout", "pass:" + cls.PASSWORD,
                        "-out", cls.pkcs12], check=True, capture_output=True)
        os.remove(keys)
        bin_folder = os.path.join(cls.work, "bin")
        os.makedirs(bin_folder)
        cls.record = os.path.join(cls.work, "record")
        stand_in = os.path.join(bin_folder, "osslsigncode")
        with open(stand_in, "w", encoding="ascii") as file:
            file.write('#!/bin/sh\n'
                       'printf "%%s\\n" "$@" >"%s"\n'
                       'previous=\n'
                       'for argument; do\n'
                       '  [ "$previous" = -readpass ] && stat -c "password file mode %%a" "$argument" >>"%s"\n'
                       '  [ "$previous" = -readpass ] && echo "$argument" >"%s.file"\n'
                       '  previous=$argument\n'
                       'done\n'
                       'exec /usr/bin/osslsigncode "$@"\n' % (cls.record, cls.record, cls.record))
        os.chmod(stand_in, 0o755)
        cls.path = bin_folder + os.pathsep + os.environ["PATH"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def sign(self, password):
        target = os.path.join(self.work, "module.dll")
        shutil.copy(files["unsigned.dll"], target)
        environment = dict(os.environ, PATH=self.path)
        environment.pop("VANTREL_SIGNING_PASSWORD", None)
        if password is not None:
            environment["VANTREL_SIGNING_PASSWORD"] = password
        for leftover in (self.record, self.record + ".file"):
            if os.path.exists(leftover):
                os.remove(leftover)
        result = subprocess.run([os.path.join(ROOT, "tools", "sign-module"), "--pkcs12", self.pkcs12, target],
                                env=environment, capture_output=True, text=True)
        return result, target

    def read_record(self):
        with open(self.record, encoding="utf-8") as file:
            return file.read()

    def test_signs_with_the_right_password_and_keeps_it_off_the_command_line(self):
        result, target = self.sign(self.PASSWORD)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(osslsigncode_verify(target, os.path.join(test_ca, "ca.pem")).returncode, 0)
        record = self.read_record()
        self.assertIn("-readpass\n", record)
        self.assertNotIn(self.PASSWORD, record)
        self.assertIn("password file mode 600\n", record)
        with open(self.record + ".file", encoding="utf-8") as file:
            self.assertFalse(os.path.exists(file.read().strip()), "the password file is left behind")

    def test_a_wrong_or_missing_password_signs_nothing(self):
        for password, status in (("wrong", 1), (None, 2)):
            with self.subTest(password=password):
                result, target = self.sign(password)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertNotIn(self.PASSWORD, result.stdout + result.stderr)
                with open(target, "rb") as signed, open(files["unsigned.dll"], "rb") as unsigned:
                    self.assertTrue(signed.read() == unsigned.read(), "the file changed")


class TestCertificate(unittest.TestCase):
    def test_is_in_the_makers_name_and_made_once(self):
        signing = os.path.join(test_ca, "signing.p12")
        before = os.stat(signing)
        again = subprocess.run([os.path.join(ROOT, "tools", "test-signing-certificate")], check=True,
                               capture_output=True, text=True).stdout.strip()
        self.assertEqual(again, test_ca)
        self.assertEqual((os.stat(signing).st_mtime_ns, os.stat(signing).st_ino), (before.st_mtime_ns, before.st_ino))
        self.assertEqual(stat.S_IMODE(before.st_mode), 0o600)
        certificate = subprocess.run(["openssl", "pkcs12", "-in", signing, "-passin", "pass:", "-nokeys", "-clcerts"],
                                     check=True, capture_output=True, text=True).stdout
        self.assertIn("subject=O = %s, CN = %s\n" % (SIGNER, SIGNER), certificate)


if __name__ == "__main__":
    unittest.main(verbosity=2)
