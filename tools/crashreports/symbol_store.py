"""The symbol store: for every module the build ships, an image of the same build with its
debug information, found from what a crash dump says about the module.

A dump names a module by its file name, TimeDateStamp and SizeOfImage (Wine's dumps carry
no CodeView record), so an image is filed under

    <store>/<name>/<TTTTTTTT><S>/<name>

with the stamp as eight upper-case hex digits and the size in upper-case hex without
padding, both read from the shipped file's PE header. `strip` gives a file a new stamp,
so the key must come from the very file that ships.

The image kept there is the full one, with DWARF. When it is a file other than the
shipped one, the two must carry the same build id (the CodeView RSDS record that
`ld --build-id` writes into the debug directory, which stripping keeps); if either has
none, nothing proves they are one build, and the pair is refused. A shipped file added
on its own needs no build id: it is its own full image.

A key holds one image for good: adding the same bytes again does nothing, other bytes
are refused. Images are written to a temporary file in the key's folder and linked into
place, so a killed writer never leaves a partial image under a key, and of two writers
racing for one key exactly one wins.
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
    return "%s/%08X%X/%s" % (name, time_date_stamp, size_of_image, name)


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
    shipped = _read_header(shipped_path)
    if full_path is not None:
        _check_same_build(shipped_path, shipped["build_id"], full_path, _read_header(full_path)["build_id"])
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


def _read_header(path):
    try:
        image = pefile.PE(path, fast_load=True)
        try:
            image.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DEBUG"]])
            return {"time_date_stamp": image.FILE_HEADER.TimeDateStamp,
                    "size_of_image": image.OPTIONAL_HEADER.SizeOfImage,
                    "build_id": _build_id(image)}
        finally:
            image.close()
    except (OSError, pefile.PEFormatError) as error:
        raise SymbolStoreError("%s: not a readable PE image (%s)" % (path, error)) from error


def _build_id(image):
    """The GUID and age of the image's RSDS record, as hex, or None."""
    for entry in getattr(image, "DIRECTORY_ENTRY_DEBUG", []):
        record = entry.entry
        if entry.struct.Type == pefile.DEBUG_TYPE["IMAGE_DEBUG_TYPE_CODEVIEW"] and \
                getattr(record, "CvSignature", None) == b"RSDS":
            return record.Signature_String
    return None


def _check_same_build(shipped_path, shipped_id, full_path, full_id):
    if shipped_id is None or full_id is None:
        without = [path for path, build_id in ((shipped_path, shipped_id), (full_path, full_id))
                   if build_id is None]
        raise SymbolStoreError("%s carries no build id, so nothing shows that %s and %s are one build "
                               "(link with -Wl,--build-id)" % (" and ".join(without), shipped_path, full_path))
    if shipped_id != full_id:
        raise SymbolStoreError("%s (build id %s) and %s (build id %s) are different builds"
                               % (shipped_path, shipped_id, full_path, full_id))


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
