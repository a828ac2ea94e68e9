"""The symbol store: for every module the build ships, an image of the same build with its
debug information, found from what a crash dump says about the module.

A dump names a module by its file name, TimeDateStamp and SizeOfImage (Wine's dumps carry
no CodeView record), so an image is filed under

    <store>/<name>/<TTTTTTTT><S>/<name>

with the stamp as eight upper-case hex digits and the size in upper-case hex without
padding, both read from the shipped file's PE header. `strip` gives a file a new stamp,
so the key must come from the very file that ships.

The image kept there is the full one, with DWARF. When it is a file other than the
shipped one, the two must be one build: stripping takes the debug sections away and
leaves every section the loader maps as it was, so each section of the shipped file must
lie at the same address with the same bytes in the full one. (A linker build id would
say the same more briefly, but here Wine's 32-bit DbgHelp, emulated by qemu, fails to
write a dump of a process whose modules carry the CodeView record it needs.)

A key holds one image for good: adding the same bytes again does nothing, other bytes
are refused. A key does not depend on the letter case of the name, as on a Windows
symbol server: its folders are named in lower case, so that two writers whose names
differ only in case race for one path. Images are written to a temporary file in the
key's folder and linked into place, so a killed writer never leaves a partial image
under a key, and of two writers racing for one key exactly one wins. An image whose sections' bytes are not
all in the file (a copy cut short) is refused, so that it never takes the key of the
whole image.
"""

import contextlib
import filecmp
import os
import shutil
import tempfile

import pefile


class SymbolStoreError(Exception):
    """A module the store refuses, or a file that is not a readable PE image."""


def image_key(name, time_date_stamp, size_of_image):
    if not name or "/" in name or "\\" in name or name in (".", ".."):
        raise ValueError("a module's key needs its file name, not %r" % name)
    folder_name = name.lower()
    return "%s/%08X%X/%s" % (folder_name, time_date_stamp, size_of_image, folder_name)


def find_image(store_root, name, time_date_stamp, size_of_image):
    """The stored image's path, or None; the name is matched without regard to case, as
    Windows compares module names."""
    key_folder = "%08X%X" % (time_date_stamp, size_of_image)
    for module_folder in _entries_named(store_root, name):
        for image in _entries_named(os.path.join(store_root, module_folder, key_folder), name):
            path = os.path.join(store_root, module_folder, key_folder, image)
            if os.path.isfile(path):
                return path
    return None


def add_image(store_root, shipped_path, full_path=None):
    """Files the full image (the shipped file itself when full_path is None) under the
    shipped file's key, and returns the key."""
    shipped = _read_image(shipped_path)
    if full_path is not None:
        _check_same_build(shipped_path, shipped["sections"], full_path, _read_image(full_path)["sections"])
    image_path = shipped_path if full_path is None else full_path

    name = os.path.basename(shipped_path)
    key = image_key(name, shipped["time_date_stamp"], shipped["size_of_image"])
    stored = find_image(store_root, name, shipped["time_date_stamp"], shipped["size_of_image"])
    if stored is None:
        stored = _link_into_place(store_root, key, image_path)
    if not filecmp.cmp(stored, image_path, shallow=False):
        raise SymbolStoreError("another image is stored under %s (%s); refusing %s: two builds with the "
                               "same name, stamp and size" % (key, stored, image_path))
    return key


def _check_sections_complete(path, image):
    file_size = os.path.getsize(path)
    for section in image.sections:
        if section.SizeOfRawData and section.PointerToRawData + section.SizeOfRawData > file_size:
            raise SymbolStoreError("%s: cut short, section %s ends at %d of a %d-byte file"
                                   % (path, section.Name.rstrip(b"\0").decode("latin-1"),
                                      section.PointerToRawData + section.SizeOfRawData, file_size))


def _read_image(path):
    """The image's stamp, size and its sections' bytes by address."""
    try:
        image = pefile.PE(path, fast_load=True)
        try:
            _check_sections_complete(path, image)
            return {"time_date_stamp": image.FILE_HEADER.TimeDateStamp,
                    "size_of_image": image.OPTIONAL_HEADER.SizeOfImage,
                    "sections": {section.VirtualAddress: section.get_data(
                        length=min(section.Misc_VirtualSize, section.SizeOfRawData))
                        for section in image.sections}}
        finally:
            image.close()
    except (OSError, pefile.PEFormatError) as error:
        raise SymbolStoreError("%s: not a readable PE image (%s)" % (path, error)) from error


def _check_same_build(shipped_path, shipped_sections, full_path, full_sections):
    for address, data in sorted(shipped_sections.items()):
        if full_sections.get(address) != data:
            raise SymbolStoreError("%s and %s are different builds: their sections at 0x%X differ"
                                   % (shipped_path, full_path, address))


def _entries_named(folder, name):
    try:
        entries = sorted(os.listdir(folder))
    except (FileNotFoundError, NotADirectoryError):
        return []
    return [entry for entry in entries if entry.lower() == name.lower()]


def _link_into_place(store_root, key, image_path):
    """Writes the image under the key unless a racing writer got there first; returns the
    path of the image now under the key."""
    target = os.path.join(store_root, *key.split("/"))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    descriptor, temporary = tempfile.mkstemp(prefix=".incoming-", dir=os.path.dirname(target))
    try:
        with os.fdopen(descriptor, "wb") as output, open(image_path, "rb") as source:
            shutil.copyfileobj(source, output, 1 << 20)
            output.flush()
            os.fsync(output.fileno())
        os.chmod(temporary, 0o644)
        # Unlike a rename, a link never replaces what a racing writer put there.
        with contextlib.suppress(FileExistsError):
            os.link(temporary, target)
        return target
    finally:
        os.unlink(temporary)
