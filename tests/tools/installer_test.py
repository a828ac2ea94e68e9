#!/usr/bin/python3
"""The installer (tools/make-installer, installer/Vantrel.wxs.in) under Wine's msiexec, each
case in a fresh scratch prefix: an installation puts the shipped files into the maker's
folder, registers the add-on exactly as its own registration through regsvr32 does and
starts the helper at every logon; its removal leaves the registry and the disk as they
were; a later version replaces an earlier one in place; an installation that cannot write
its files fails and leaves nothing behind. Needs both build trees (win64 and win32)."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from scratch_prefix import ROOT, ScratchPrefix, files_left_behind, lines_naming, registry_left_behind, windows_path

INSTALL_FOLDER = "C:\\Program Files (x86)\\Corvane Limited\\Vantrel"
HELPER_OBJECTS_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects"
UNINSTALL_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
SHIPPED = {
    "tablinx.dll": os.path.join(ROOT, "out", "win64", "Win", "BrowserHelperObject", "shipped", "tablinx.dll"),
    "enrolix.exe": os.path.join(ROOT, "out", "win32", "Win", "ie_plugin", "enrolix", "shipped", "enrolix.exe"),
}
# Windows Installer's "fatal error during installation"; Wine hands Linux its low byte.
ERROR_INSTALL_FAILURE_LOW_BYTE = 1603 & 0xFF

product = {}
packages = {}
work_folder = None


def read_product():
    """The version and names the build configured (out/win64/product.sh)."""
    with open(os.path.join(ROOT, "out", "win64", "product.sh"), encoding="utf-8") as file:
        return dict(re.findall(r"^(VANTREL_\w+)='(.*)'$", file.read(), re.MULTILINE))


def make_package(name, version=None):
    """The installer as the build makes it (each build with a product code of its own), or
    a test build of it at another version: its source as configuring would generate it."""
    source = os.path.join(ROOT, "out", "win64", "installer", "Vantrel.wxs")
    arguments = []
    if version:
        with open(source, encoding="utf-8") as file:
            text = file.read()
        built_version = re.search(r'<Product [^>]*Version="([^"]*)"', text).group(1)
        source = os.path.join(work_folder, name + ".wxs")
        with open(source, "w", encoding="utf-8") as file:
            file.write(text.replace('"%s"' % built_version, '"%s"' % version))
        arguments = ["--source", source]
    package = os.path.join(work_folder, name + ".msi")
    subprocess.run([os.path.join(ROOT, "tools", "make-installer"), *arguments, package], check=True)
    properties = subprocess.run(["msiinfo", "export", package, "Property"], check=True, capture_output=True,
                                text=True).stdout
    return {"path": windows_path(package),
            "product_code": re.search(r"^ProductCode\t(\S+)$", properties, re.MULTILINE).group(1),
            "version": re.search(r"^ProductVersion\t(\S+)$", properties, re.MULTILINE).group(1)}


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


def setUpModule():
    global work_folder
    for path in SHIPPED.values():
        if not os.path.isfile(path):
            raise RuntimeError("build win64 and win32 first: %s is missing" % path)
    product.update(read_product())
    work_folder = tempfile.mkdtemp(prefix="installer-test-")
    packages["current"] = make_package("current")
    packages["rebuild"] = make_package("rebuild")
    packages["later"] = make_package("later", "11.0.26.0")


def tearDownModule():
    shutil.rmtree(work_folder, ignore_errors=True)


def add_on_class_key():
    return "HKLM\\SOFTWARE\\Classes\\CLSID\\" + product["VANTREL_ADDON_CLASS_ID"]


def run_key():
    return "HKLM\\" + product["VANTREL_RUN_KEY_PATH"]


def our_names():
    """What names the product anywhere in the registry or on disk."""
    return [product["VANTREL_ADDON_CLASS_ID"], product["VANTREL_PRODUCT_NAME"], "Corvane", "tablinx", "enrolix",
            *[package["product_code"] for package in packages.values()]]


def installed_entries(prefix):
    """The installed programs' entries that name the product: {key: DisplayVersion}."""
    listing = prefix.run("reg", "query", UNINSTALL_KEY, "/s").stdout
    entries, key = {}, None
    for line in listing.splitlines():
        if line.startswith("HKEY_"):
            key = line
        elif key and line.strip().startswith("DisplayName") and line.strip().endswith(product["VANTREL_PRODUCT_NAME"]):
            entries[key] = prefix.registry_values(key).get("DisplayVersion")
    return entries


def add_on_keys(listing):
    """The lines of a registry listing under the add-on's class key and its Browser Helper
    Object key: what its registration writes."""
    clsid = product["VANTREL_ADDON_CLASS_ID"].lower()
    lines, inside = [], False
    for line in listing:
        if line.startswith("["):
            inside = clsid in line.lower() and ("\\clsid\\" in line.lower() or "browser helper objects" in line.lower())
        if inside and line:
            lines.append(line)
    return lines


class InstallAndUninstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-install")
        cls.before = cls.prefix.registry_listing()
        cls.files_before = cls.prefix.file_listing()
        cls.install = cls.prefix.run("msiexec", "/i", packages["current"]["path"], "/qn")
        cls.installed = cls.prefix.registry_listing()
        cls.installed_files = {name: read_file(cls.prefix.unix_path(INSTALL_FOLDER + "\\" + name))
                               for name in os.listdir(cls.prefix.unix_path(INSTALL_FOLDER))}
        cls.installed_entries = installed_entries(cls.prefix)
        cls.run_entry = cls.prefix.registry_values(run_key())
        cls.uninstall = cls.prefix.run("msiexec", "/x", packages["current"]["path"], "/qn")
        cls.after = cls.prefix.registry_listing()
        cls.files_after = cls.prefix.file_listing()
        # The add-on's own registration, as an administrator's regsvr32 does it, of the same
        # file in the same folder, for comparison.
        os.makedirs(cls.prefix.unix_path(INSTALL_FOLDER))
        shutil.copy(SHIPPED["tablinx.dll"], cls.prefix.unix_path(INSTALL_FOLDER))
        cls.regsvr32 = cls.prefix.run("regsvr32", "/s", INSTALL_FOLDER + "\\tablinx.dll")
        cls.registered_by_regsvr32 = cls.prefix.registry_listing()

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()

    def test_installs_the_shipped_files_into_the_makers_folder(self):
        self.assertEqual(self.install.returncode, 0, self.install.stdout + self.install.stderr)
        self.assertEqual(sorted(self.installed_files), sorted(SHIPPED))
        for name, shipped in SHIPPED.items():
            with self.subTest(name=name):
                self.assertTrue(self.installed_files[name] == read_file(shipped), name + " differs from the shipped file")

    def test_registers_the_add_on_as_its_own_registration_does(self):
        self.assertEqual(self.regsvr32.returncode, 0)
        by_installer = add_on_keys(self.installed)
        self.assertIn("[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\%s\\InprocServer32]"
                      % product["VANTREL_ADDON_CLASS_ID"], by_installer)
        self.assertIn('@="%s"' % (INSTALL_FOLDER + "\\tablinx.dll").replace("\\", "\\\\"), by_installer)
        self.assertEqual(by_installer, add_on_keys(self.registered_by_regsvr32))
        self.assertEqual(add_on_keys(self.before), [])

    def test_starts_the_helper_at_every_logon(self):
        self.assertEqual(self.run_entry, {product["VANTREL_RUN_VALUE_NAME"]: '"%s\\enrolix.exe"' % INSTALL_FOLDER})

    def test_lists_one_installed_program(self):
        self.assertEqual(list(self.installed_entries.values()), [packages["current"]["version"]])

    def test_uninstalling_leaves_the_registry_and_the_disk_as_they_were(self):
        self.assertEqual(self.uninstall.returncode, 0, self.uninstall.stdout + self.uninstall.stderr)
        self.assertNotEqual(lines_naming(self.installed, our_names()), [])
        self.assertEqual(registry_left_behind(self.before, self.after, our_names()), [])
        self.assertEqual(files_left_behind(self.prefix, self.files_before, self.files_after, our_names()), [])


class Upgrade(unittest.TestCase):
    """The version of the build, another build of it, a later version, and the first again."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-upgrade")
        cls.before = cls.prefix.registry_listing()
        cls.steps = {}
        for step, package in (("first", "current"), ("rebuild", "rebuild"), ("later", "later"),
                              ("downgrade", "current")):
            completed = cls.prefix.run("msiexec", "/i", packages[package]["path"], "/qn")
            listing = cls.prefix.registry_listing()
            cls.steps[step] = {"status": completed.returncode, "listing": listing,
                               "entries": list(installed_entries(cls.prefix).values()),
                               "registration": add_on_keys(listing),
                               "run_entry": cls.prefix.registry_values(run_key()),
                               "files": sorted(os.listdir(cls.prefix.unix_path(INSTALL_FOLDER)))}
        cls.uninstall = cls.prefix.run("msiexec", "/x", packages["later"]["path"], "/qn")
        cls.after = cls.prefix.registry_listing()

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()

    def test_each_installation_replaces_the_one_before_in_place(self):
        cases = [("first", "current", []),
                 ("rebuild", "rebuild", ["current"]),
                 ("later", "later", ["current", "rebuild"])]
        for step, installed, replaced in cases:
            with self.subTest(step=step):
                state = self.steps[step]
                self.assertEqual(state["status"], 0)
                self.assertEqual(state["entries"], [packages[installed]["version"]])
                self.assertNotEqual(lines_naming(state["listing"], [packages[installed]["product_code"]]), [])
                for earlier in replaced:
                    self.assertEqual(lines_naming(state["listing"], [packages[earlier]["product_code"]]), [])
                self.assertEqual(state["files"], sorted(SHIPPED))

    def test_an_earlier_version_does_not_replace_a_later_one(self):
        downgrade = self.steps["downgrade"]
        self.assertEqual(downgrade["status"], ERROR_INSTALL_FAILURE_LOW_BYTE)
        self.assertEqual(downgrade["entries"], [packages["later"]["version"]])
        self.assertEqual(downgrade["registration"], self.steps["later"]["registration"])

    def test_the_registration_and_the_logon_entry_stay(self):
        registration = self.steps["first"]["registration"]
        self.assertNotEqual(registration, [])
        for step in ("rebuild", "later"):
            with self.subTest(step=step):
                self.assertEqual(self.steps[step]["registration"], registration)
                self.assertEqual(self.steps[step]["run_entry"],
                                 {product["VANTREL_RUN_VALUE_NAME"]: '"%s\\enrolix.exe"' % INSTALL_FOLDER})

    def test_uninstalling_the_later_version_leaves_nothing(self):
        self.assertEqual(self.uninstall.returncode, 0)
        self.assertEqual(registry_left_behind(self.before, self.after, our_names()), [])


class InstallThatCannotWriteItsFiles(unittest.TestCase):
    """A folder where the helper's file should go: the add-on's file is copied first, the
    helper's copy fails, and the installation rolls back."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-failure")
        obstacle = cls.prefix.unix_path(INSTALL_FOLDER + "\\enrolix.exe")
        os.makedirs(obstacle)
        cls.files_before = cls.prefix.file_listing()
        cls.before = cls.prefix.registry_listing()
        cls.install = cls.prefix.run("msiexec", "/i", packages["current"]["path"], "/qn")
        cls.after = cls.prefix.registry_listing()
        cls.files_after = cls.prefix.file_listing()

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()

    def test_fails(self):
        self.assertEqual(self.install.returncode, ERROR_INSTALL_FAILURE_LOW_BYTE)

    def test_rolls_back_the_files_and_the_registry(self):
        # The obstacle itself is a folder named after the helper's file: it was there before.
        self.assertEqual(files_left_behind(self.prefix, self.files_before, self.files_after, our_names()), [])
        self.assertEqual(registry_left_behind(self.before, self.after, our_names()), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
