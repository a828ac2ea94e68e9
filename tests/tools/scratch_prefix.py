"""A fresh private Wine prefix for one test class, under out/scratch-prefixes/, never
~/.wine: its own wineserver, no display (the programs these tests run open no window), and
removed again at the end. Also the registry and file listings that tell what an
installation left behind."""

import os
import re
import shutil
import subprocess
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WINE64 = "/usr/lib/wine/wine64"
WINE_NETWORK_CARD_KEY = re.compile(r"\\Windows NT\\CurrentVersion\\NetworkCards\\\d+\]$")


def windows_path(unix_path):
    """The path as a Windows program in any prefix sees it, on the drive Z: of the root."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class ScratchPrefix:
    def __init__(self, name):
        self.path = os.path.join(ROOT, "out", "scratch-prefixes", name)
        self.drive_c = os.path.join(self.path, "drive_c")
        self.environment = dict(os.environ, WINEPREFIX=self.path, WINEARCH="win64", WINEDEBUG="-all",
                                WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d")
        self.environment.pop("DISPLAY", None)
        self.stop()
        shutil.rmtree(self.path, ignore_errors=True)
        os.makedirs(self.path)
        self.run("wineboot", "-i", check=True)

    def run(self, *arguments, check=False, environment=None):
        """Runs a Windows program in the prefix (Wine's own programs as 64-bit ones, which
        see the 64-bit registry view); its output as text. The exit code is what Wine hands
        to Linux: the low byte of the program's. The output goes through files, not pipes:
        a process that the program starts in the prefix may inherit them and outlive it
        while another program keeps the prefix's session going (msiexec did, while a
        program held the add-on), and a pipe would not end until then."""
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            completed = subprocess.run([WINE64, *arguments], env=dict(self.environment, **(environment or {})),
                                       stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr, timeout=240)
            stdout.seek(0)
            stderr.seek(0)
            completed.stdout = stdout.read().decode("utf-8", "replace").replace("\r", "")
            completed.stderr = stderr.read().decode("utf-8", "replace").replace("\r", "")
        if check and completed.returncode != 0:
            raise AssertionError("%s exited with %d:\n%s%s" % (" ".join(arguments), completed.returncode,
                                                               completed.stdout, completed.stderr))
        return completed

    def unix_path(self, windows_path_on_c):
        """The Unix path of a path on the prefix's drive C:."""
        assert windows_path_on_c[:3].upper() == "C:\\", windows_path_on_c
        return os.path.join(self.drive_c, *windows_path_on_c[3:].split("\\"))

    def registry_values(self, key, view64=True):
        """The values of one key as {name: data} ("" for the default value), or None when
        the key is not there."""
        arguments = ["reg", "query", key]
        if not view64:
            arguments.append("/reg:32")
        completed = self.run(*arguments)
        if completed.returncode != 0:
            return None
        values = {}
        for line in completed.stdout.splitlines():
            if line.startswith("    "):
                name, _, rest = line.strip().partition("    ")
                kind, _, data = rest.strip().partition("    ")
                values["" if name == "(Default)" else name] = data if kind else ""
        return values

    def registry_listing(self):
        """The whole registry as regedit exports it, one line per key or value."""
        export = os.path.join(self.drive_c, "registry-export.reg")
        self.run("regedit", "/E", "C:\\registry-export.reg", check=True)
        with open(export, "rb") as file:
            text = file.read().decode("utf-16").replace("\r", "")
        os.remove(export)
        # Continued lines of long values belong to the value.
        return text.replace("\\\n  ", "").splitlines()

    def file_listing(self):
        """Every folder and file on drive C:, as paths relative to it."""
        listing = []
        for folder, folders, files in os.walk(self.drive_c):
            for name in folders + files:
                listing.append(os.path.relpath(os.path.join(folder, name), self.drive_c))
        return sorted(listing)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.environment, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=self.environment, capture_output=True)

    def remove(self):
        self.stop()
        shutil.rmtree(self.path, ignore_errors=True)


def lines_naming(listing, names):
    """The lines of a listing that name any of the names, ignoring case."""
    lowered = [name.lower() for name in names]
    return [line for line in listing if any(name in line.lower() for name in lowered)]


def registry_left_behind(before, after, names):
    """What a registry listing holds after that it did not before and that is not the
    system's own bookkeeping: every line that names one of the names, and every new key that
    holds values. New keys without values are containers the system keeps (the installer's
    own, or a parent key such as Run that Windows always has and Wine makes on first use);
    values that change by themselves (driver dates) are in keys that were there before. Wine
    writes the host's network cards (...\\NetworkCards\\<n>) at times of its own, after
    whichever program happens to run: they are not new keys of anyone's either."""
    keys_before = {line for line in before if line.startswith("[")}
    left, key = lines_naming(after, names), None
    for line in after:
        if line.startswith("["):
            key = None if WINE_NETWORK_CARD_KEY.search(line) else line
        elif line and key is not None and key not in keys_before and key not in left:
            left.append(key)
    return left


def files_left_behind(prefix, before, after, names):
    """The paths on drive C: after that were not there before and are files or name one of
    the names (new empty folders, such as the installer's cache folder, are the system's)."""
    return [path for path in sorted(set(after) - set(before))
            if lines_naming([path], names) or not os.path.isdir(os.path.join(prefix.drive_c, path))]
