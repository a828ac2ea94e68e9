#!/usr/bin/python3
"""The installer (tools/make-installer, installer/Vantrel.wxs.in) under Wine's msiexec, each
case in a fresh scratch prefix: an installation puts the shipped files into the maker's
folder, registers the add-on exactly as its own registration through regsvr32 does and
starts the helper at every logon; its removal leaves the registry and the disk as they
were; a later version replaces an earlier one in place; an installation that cannot write
its files fails and leaves nothing behind; one that fails after registering the add-on
undoes the registration on its rollback. The package's own tables say what Wine cannot
show: the rollback action's type, the file versions, the log it asks for. Each msiexec run
writes a verbose log, whose end the failure messages show. Needs both build trees (win64
and win32)."""

import importlib.util
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
from importlib.machinery import SourceFileLoader

from scratch_prefix import (ROOT, WINE64, ScratchPrefix, files_left_behind, lines_naming, registry_left_behind,
                            windows_path)

INSTALL_FOLDER = "C:\\Program Files (x86)\\Corvane Limited\\Vantrel"
HELPER_OBJECTS_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects"
UNINSTALL_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
SHIPPED = {
    "tablinx.dll": os.path.join(ROOT, "out", "win64", "Win", "BrowserHelperObject", "shipped", "tablinx.dll"),
    "enrolix.exe": os.path.join(ROOT, "out", "win32", "Win", "ie_plugin", "enrolix", "shipped", "enrolix.exe"),
}
# What holds tablinx.dll as a browser's process does (the win64 tree's tests).
MODULE_HOST = os.path.join(ROOT, "out", "win64", "standins", "hosts", "module_host.exe")
# Windows Installer's "fatal error during installation"; Wine hands Linux its low byte.
ERROR_INSTALL_FAILURE_LOW_BYTE = 1603 & 0xFF
# "The requested operation is successful. Changes will not be effective until the system is
# rebooted": an installation that replaced a file in use, or scheduled it.
ERROR_SUCCESS_REBOOT_REQUIRED_LOW_BYTE = 3010 & 0xFF
# Custom action types: the action runs from the installation script (deferred), and only
# when the installation rolls back.
IN_SCRIPT = 0x400
ROLLBACK = 0x100
# How much of a failed msiexec run's verbose log a failure message shows.
LOG_TAIL_LINES = 40
# A deferred action of the tests' own after the add-on's registration, which fails (the
# 64-bit cmd.exe, as the registration runs the 64-bit regsvr32).
FAILING_ACTION = """
    <CustomAction Id="FindCmd" Property="FAILING_COMMAND" Value="[System64Folder]cmd.exe"/>
    <CustomAction Id="FailAfterRegistering" Property="FAILING_COMMAND" Execute="deferred" Impersonate="no"
                  Return="check" ExeCommand="/c exit 1"/>
"""

product = {}
packages = {}
work_folder = None


def read_product():
    """The version and names the build configured (out/win64/product.sh)."""
    with open(os.path.join(ROOT, "out", "win64", "product.sh"), encoding="utf-8") as file:
        return dict(re.findall(r"^(VANTREL_\w+)='(.*)'$", file.read(), re.MULTILINE))


def with_version(version):
    def change(text):
        built_version = re.search(r'<Product [^>]*Version="([^"]*)"', text).group(1)
        return text.replace('"%s"' % built_version, '"%s"' % version)
    return change


def with_failure_after_registering(text):
    """The package with FAILING_ACTION right after RegisterAddOn."""
    registration = re.search(r'<Custom Action="RegisterAddOn" Sequence="(\d+)">', text)
    failure = '<Custom Action="FindCmd" Sequence="1012"/>\n      ' \
              '<Custom Action="FailAfterRegistering" Sequence="%d">NOT REMOVE</Custom>\n      ' \
              % (int(registration.group(1)) + 1)
    text = text.replace("<InstallExecuteSequence>", FAILING_ACTION + "    <InstallExecuteSequence>", 1)
    return text.replace(registration.group(0), failure + registration.group(0), 1)


def make_package(name, change=None, add_on=None):
    """The installer as the build makes it (each build with a product code of its own), or
    a test build of it from its source as configuring would generate it, changed, and
    with another add-on file."""
    source = os.path.join(ROOT, "out", "win64", "installer", "Vantrel.wxs")
    arguments = ["--add-on", add_on] if add_on else []
    if change:
        with open(source, encoding="utf-8") as file:
            text = change(file.read())
        source = os.path.join(work_folder, name + ".wxs")
        with open(source, "w", encoding="utf-8") as file:
            file.write(text)
        arguments += ["--source", source]
    package = os.path.join(work_folder, name + ".msi")
    subprocess.run([os.path.join(ROOT, "tools", "make-installer"), *arguments, package], check=True)
    properties = subprocess.run(["msiinfo", "export", package, "Property"], check=True, capture_output=True,
                                text=True).stdout
    return {"path": windows_path(package), "file": package,
            "product_code": re.search(r"^ProductCode\t(\S+)$", properties, re.MULTILINE).group(1),
            "version": re.search(r"^ProductVersion\t(\S+)$", properties, re.MULTILINE).group(1)}


def load_package_tables():
    """tools/complete-package-tables as a module: its reading of tables and modules."""
    loader = SourceFileLoader("complete_package_tables", os.path.join(ROOT, "tools", "complete-package-tables"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


package_tables = load_package_tables()


def table_rows(package, table):
    """A table of a package: {first column: {column: text}}."""
    return {next(iter(row.values())): row for row in package_tables.table_rows(package["file"], table)}


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


def msiexec(prefix, option, package):
    """msiexec without its interface on a package, with a verbose log (/l*v, in the work
    folder, outside the prefix's drive C:, which the tests compare); the completed run,
    its log's lines in .log."""
    msiexec.runs += 1
    log_file = os.path.join(work_folder, "msiexec-%d.log" % msiexec.runs)
    completed = prefix.run("msiexec", option, package["path"], "/qn", "/l*v", windows_path(log_file))
    completed.log = []
    if os.path.exists(log_file):
        with open(log_file, encoding="utf-8", errors="replace") as file:
            completed.log = file.read().replace("\r", "").splitlines()
    return completed


msiexec.runs = 0


def msiexec_report(completed):
    """What a failure message shows of an msiexec run: its exit code and its log's end."""
    return "msiexec exited with %d; the last lines of its log:\n%s" % (
        completed.returncode, "\n".join(completed.log[-LOG_TAIL_LINES:]) or "(no log)")


def started_actions(log):
    """The actions a verbose log says msiexec started, in order (Wine's log names a deferred
    action also when it schedules it)."""
    return [match.group(1) for match in (re.match(r"Action start [\d:]+: (\w+)\.$", line) for line in log) if match]


def setUpModule():
    global work_folder
    for path in [*SHIPPED.values(), MODULE_HOST]:
        if not os.path.isfile(path):
            raise RuntimeError("build win64 and win32 first: %s is missing" % path)
    product.update(read_product())
    work_folder = tempfile.mkdtemp(prefix="installer-test-")
    packages["current"] = make_package("current")
    packages["rebuild"] = make_package("rebuild")
    packages["later"] = make_package("later", with_version("11.0.26.0"))
    packages["failing"] = make_package("failing", with_failure_after_registering)
    packages["later_add_on"] = make_package("later-add-on", with_version("11.0.26.0"),
                                            later_add_on(os.path.join(work_folder, "later-tablinx.dll")))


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


def published_icon(prefix, listing):
    """The bytes of the product's icon as msiexec published it for the installed programs'
    entry (the ProductIcon value of the product's installer key), or None."""
    for line in listing:
        match = re.match(r'"ProductIcon"="(.*)"$', line)
        if match:
            path = match.group(1).replace("\\\\", "\\")
            return read_file(prefix.unix_path(path)) if os.path.exists(prefix.unix_path(path)) else None
    return None


def product_icon():
    path = os.path.join(work_folder, "product.ico")
    if not os.path.exists(path):
        subprocess.run([os.path.join(ROOT, "tools", "make-product-icon"), path], check=True)
    return read_file(path)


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


class InScratchPrefix(unittest.TestCase):
    """A test class whose setUpClass makes cls.prefix, a ScratchPrefix, removed at its end."""

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()


class PackageTables(unittest.TestCase):
    """What the package asks of Windows Installer, as its tables say it; Wine's msiexec does
    not show all of it (it writes no log of its own from MsiLogging, and runs a rollback
    differently: see InstallThatFailsAfterRegistering)."""

    @classmethod
    def setUpClass(cls):
        cls.actions = table_rows(packages["current"], "CustomAction")
        cls.sequence = table_rows(packages["current"], "InstallExecuteSequence")
        cls.files = table_rows(packages["current"], "File")
        cls.properties = table_rows(packages["current"], "Property")

    def test_the_undo_of_the_registration_runs_only_on_a_rollback_scheduled_before_it(self):
        undo, registration = self.actions["UndoRegisterAddOn"], self.actions["RegisterAddOn"]
        self.assertEqual(int(undo["Type"]) & (IN_SCRIPT | ROLLBACK), IN_SCRIPT | ROLLBACK)
        self.assertEqual(int(registration["Type"]) & (IN_SCRIPT | ROLLBACK), IN_SCRIPT)
        self.assertEqual((undo["Source"], undo["Target"]),
                         (registration["Source"], registration["Target"].replace("/s ", "/s /u ", 1)))
        position = {name: int(self.sequence[name]["Sequence"]) for name in ("InstallFiles", "UndoRegisterAddOn",
                                                                           "RegisterAddOn")}
        self.assertLess(position["InstallFiles"], position["UndoRegisterAddOn"])
        self.assertLess(position["UndoRegisterAddOn"], position["RegisterAddOn"])
        self.assertEqual(self.sequence["UndoRegisterAddOn"]["Condition"], self.sequence["RegisterAddOn"]["Condition"])

    def test_each_file_carries_its_version(self):
        for name in SHIPPED:
            with self.subTest(name=name):
                self.assertEqual((self.files[name]["Version"], self.files[name]["Language"]),
                                 (packages["current"]["version"], "1033"))

    def test_every_installation_writes_a_verbose_log(self):
        mode = self.properties["MsiLogging"]["Value"]
        self.assertIn("v", mode)
        self.assertEqual(set(mode) - set("iwearucmopvx!"), set())


class InstallAndUninstall(InScratchPrefix):
    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-install")
        cls.before = cls.prefix.registry_listing()
        cls.files_before = cls.prefix.file_listing()
        cls.install = msiexec(cls.prefix, "/i", packages["current"])
        # Without the installation the listings below fail first: say why, with the log's end.
        if cls.install.returncode != 0:
            raise AssertionError(msiexec_report(cls.install))
        cls.installed = cls.prefix.registry_listing()
        cls.installed_files = {name: read_file(cls.prefix.unix_path(INSTALL_FOLDER + "\\" + name))
                               for name in os.listdir(cls.prefix.unix_path(INSTALL_FOLDER))}
        cls.installed_entries = installed_entries(cls.prefix)
        cls.entry_values = {key: cls.prefix.registry_values(key) for key in cls.installed_entries}
        cls.product_icon = published_icon(cls.prefix, cls.installed)
        cls.run_entry = cls.prefix.registry_values(run_key())
        cls.uninstall = msiexec(cls.prefix, "/x", packages["current"])
        cls.after = cls.prefix.registry_listing()
        cls.files_after = cls.prefix.file_listing()
        # The add-on's own registration, as an administrator's regsvr32 does it, of the same
        # file in the same folder, for comparison.
        os.makedirs(cls.prefix.unix_path(INSTALL_FOLDER))
        shutil.copy(SHIPPED["tablinx.dll"], cls.prefix.unix_path(INSTALL_FOLDER))
        cls.regsvr32 = cls.prefix.run("regsvr32", "/s", INSTALL_FOLDER + "\\tablinx.dll")
        cls.registered_by_regsvr32 = cls.prefix.registry_listing()

    def test_installs_the_shipped_files_into_the_makers_folder(self):
        self.assertEqual(self.install.returncode, 0, msiexec_report(self.install))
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

    def test_the_installed_program_has_the_products_icon_pages_and_folder_and_no_modify(self):
        [values] = self.entry_values.values()
        expected = {"HelpLink": product["VANTREL_HELP_LINK"], "URLInfoAbout": product["VANTREL_ABOUT_LINK"],
                    "InstallLocation": INSTALL_FOLDER + "\\", "NoModify": "0x1"}
        self.assertEqual({name: values.get(name) for name in expected}, expected)
        self.assertTrue(self.product_icon == product_icon(), "the published icon is not the product's")

    def test_uninstalling_leaves_the_registry_and_the_disk_as_they_were(self):
        self.assertEqual(self.uninstall.returncode, 0, msiexec_report(self.uninstall))
        self.assertNotEqual(lines_naming(self.installed, our_names()), [])
        self.assertEqual(registry_left_behind(self.before, self.after, our_names()), [])
        self.assertEqual(files_left_behind(self.prefix, self.files_before, self.files_after, our_names()), [])


class Upgrade(InScratchPrefix):
    """The version of the build, another build of it, a later version, and the first again."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-upgrade")
        cls.before = cls.prefix.registry_listing()
        cls.steps = {}
        for step, package in (("first", "current"), ("rebuild", "rebuild"), ("later", "later"),
                              ("downgrade", "current")):
            completed = msiexec(cls.prefix, "/i", packages[package])
            listing = cls.prefix.registry_listing()
            cls.steps[step] = {"status": completed.returncode, "report": msiexec_report(completed), "listing": listing,
                               "entries": list(installed_entries(cls.prefix).values()),
                               "registration": add_on_keys(listing),
                               "run_entry": cls.prefix.registry_values(run_key()),
                               # A failed step may leave no folder: its test then shows the report.
                               "files": sorted(os.listdir(cls.prefix.unix_path(INSTALL_FOLDER))
                                               if os.path.isdir(cls.prefix.unix_path(INSTALL_FOLDER)) else [])}
        cls.uninstall = msiexec(cls.prefix, "/x", packages["later"])
        cls.after = cls.prefix.registry_listing()

    def test_each_installation_replaces_the_one_before_in_place(self):
        cases = [("first", "current", []),
                 ("rebuild", "rebuild", ["current"]),
                 ("later", "later", ["current", "rebuild"])]
        for step, installed, replaced in cases:
            with self.subTest(step=step):
                state = self.steps[step]
                self.assertEqual(state["status"], 0, state["report"])
                self.assertEqual(state["entries"], [packages[installed]["version"]])
                self.assertNotEqual(lines_naming(state["listing"], [packages[installed]["product_code"]]), [])
                for earlier in replaced:
                    self.assertEqual(lines_naming(state["listing"], [packages[earlier]["product_code"]]), [])
                self.assertEqual(state["files"], sorted(SHIPPED))

    def test_an_earlier_version_does_not_replace_a_later_one(self):
        downgrade = self.steps["downgrade"]
        self.assertEqual(downgrade["status"], ERROR_INSTALL_FAILURE_LOW_BYTE, downgrade["report"])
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
        self.assertEqual(self.uninstall.returncode, 0, msiexec_report(self.uninstall))
        self.assertEqual(registry_left_behind(self.before, self.after, our_names()), [])


class InstallThatCannotWriteItsFiles(InScratchPrefix):
    """A folder where the helper's file should go: the add-on's file is copied first, the
    helper's copy fails, and the installation rolls back."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-failure")
        obstacle = cls.prefix.unix_path(INSTALL_FOLDER + "\\enrolix.exe")
        os.makedirs(obstacle)
        cls.files_before = cls.prefix.file_listing()
        cls.before = cls.prefix.registry_listing()
        cls.install = msiexec(cls.prefix, "/i", packages["current"])
        cls.after = cls.prefix.registry_listing()
        cls.files_after = cls.prefix.file_listing()

    def test_fails(self):
        self.assertEqual(self.install.returncode, ERROR_INSTALL_FAILURE_LOW_BYTE, msiexec_report(self.install))

    def test_rolls_back_the_files_and_the_registry(self):
        # The obstacle itself is a folder named after the helper's file: it was there before.
        self.assertEqual(files_left_behind(self.prefix, self.files_before, self.files_after, our_names()), [])
        self.assertEqual(registry_left_behind(self.before, self.after, our_names()), [])


class InstallThatFailsAfterRegistering(InScratchPrefix):
    """A test build whose deferred action after RegisterAddOn fails: the installation rolls
    back, and the undo of the registration runs on the rollback only. Windows runs the
    rollback script backwards, so the undo runs while the add-on's file is still there.
    Wine's msiexec runs it after its rollback has removed the files (its verbose log: the
    rollback's RemoveFiles, then UndoRegisterAddOn), so regsvr32 /u cannot load the add-on
    and its keys stay: this test does not look at them."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-failure-after-registering")
        cls.files_before = cls.prefix.file_listing()
        cls.install = msiexec(cls.prefix, "/i", packages["failing"])
        cls.files_after = cls.prefix.file_listing()

    def test_fails_and_removes_the_files(self):
        self.assertNotIn(self.install.returncode, (0, ERROR_SUCCESS_REBOOT_REQUIRED_LOW_BYTE),
                         msiexec_report(self.install))
        self.assertEqual(files_left_behind(self.prefix, self.files_before, self.files_after, our_names()), [])

    def test_undoes_the_registration_on_the_rollback(self):
        started = started_actions(self.install.log)
        self.assertIn("FailAfterRegistering", started, msiexec_report(self.install))
        failure = len(started) - 1 - started[::-1].index("FailAfterRegistering")
        self.assertIn("UndoRegisterAddOn", started[failure:], msiexec_report(self.install))


def later_add_on(path):
    """A copy of the shipped add-on at path as the next build would be: its file version
    11.0.26.0 (Windows Installer replaces a versioned file only with a later version)."""
    data = bytearray(read_file(SHIPPED["tablinx.dll"]))
    struct.pack_into("<II", data, package_tables.fixed_file_info_offset(data) + 8, 11 << 16, 26 << 16)
    with open(path, "wb") as file:
        file.write(data)
    return path


class UpgradeWhileTheAddOnIsInUse(InScratchPrefix):
    """The later version installed while a process (the module host, as a browser's) holds
    tablinx.dll: the installation succeeds, and the new file is in place at once or after
    a restart, for which msiexec asks with 3010. Wine cannot delete a file that is mapped
    as an image, so it writes the new one beside it and schedules the replacement
    (PendingFileRenameOperations), which its restart (wineboot -r) carries out."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = ScratchPrefix("installer-in-use")
        cls.add_on = INSTALL_FOLDER + "\\tablinx.dll"
        cls.first = msiexec(cls.prefix, "/i", packages["current"])
        holder = subprocess.Popen([WINE64, MODULE_HOST, "hold", cls.add_on], env=cls.prefix.environment,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            cls.holder_output = holder.stdout.readline().decode("utf-8", "replace").strip()
            cls.upgrade = msiexec(cls.prefix, "/i", packages["later_add_on"])
            cls.file_at_once = read_file(cls.prefix.unix_path(cls.add_on))
            cls.entries = list(installed_entries(cls.prefix).values())
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
            holder.stdout.close()
        cls.restart = cls.prefix.run("wineboot", "-r")
        cls.file_after_restart = read_file(cls.prefix.unix_path(cls.add_on))
        cls.registration = add_on_keys(cls.prefix.registry_listing())

    def test_replaces_the_file_at_once_or_after_the_restart_it_asks_for(self):
        self.assertEqual((self.first.returncode, self.holder_output), (0, "loaded"))
        new_file = read_file(os.path.join(work_folder, "later-tablinx.dll"))
        replaced_at_once = self.file_at_once == new_file
        self.assertEqual(self.upgrade.returncode, 0 if replaced_at_once else ERROR_SUCCESS_REBOOT_REQUIRED_LOW_BYTE,
                         msiexec_report(self.upgrade))
        self.assertEqual(self.restart.returncode, 0)
        self.assertTrue(self.file_after_restart == new_file, "the later add-on is not in place after the restart")

    def test_the_later_version_is_installed_and_registered(self):
        self.assertEqual(self.entries, [packages["later_add_on"]["version"]])
        self.assertIn('@="%s"' % self.add_on.replace("\\", "\\\\"), self.registration)


if __name__ == "__main__":
    unittest.main(verbosity=2)
