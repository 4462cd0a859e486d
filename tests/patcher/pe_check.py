#!/usr/bin/env python3
"""An independent reading of a patched executable, by Debian's pefile.

Usage: pe_check.py ORIGINAL PATCHED

Prints pefile's warnings that the original does not have, whether the checksum is what the file sums to,
for each section of ORIGINAL whether PATCHED has it with the same header
and bytes, the sections added, and every resource leaf of PATCHED as
TYPE/NAME/LANGUAGE CODE-PAGE SIZE FNV-1a-64 (names as hex of UTF-16LE).
"""
import re
import sys

import pefile


def fnv(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % value


def name_of(entry):
    if entry.name is not None:
        return "#" + str(entry.name).encode("utf-16-le").hex()
    return str(entry.id)


def section_fields(section):
    return (section.Name, section.Misc_VirtualSize, section.VirtualAddress, section.SizeOfRawData,
            section.PointerToRawData, section.Characteristics)


def main():
    original = pefile.PE(sys.argv[1])
    patched = pefile.PE(sys.argv[2])
    # Warnings of the original too (a library of resources alone has no
    # entry point) are no work of the patcher's; figures aside.
    def gist(warning):
        return re.sub(r"[0-9.]+", "N", warning)
    known = {gist(warning) for warning in original.get_warnings()}
    new = [warning for warning in patched.get_warnings() if gist(warning) not in known]
    print("new warnings: %d" % len(new))
    for warning in new:
        print("  " + warning)
    if patched.OPTIONAL_HEADER.CheckSum == 0:
        print("checksum: unset")
    else:
        ok = patched.OPTIONAL_HEADER.CheckSum == patched.generate_checksum()
        print("checksum: " + ("ok" if ok else "wrong"))
    for index, section in enumerate(original.sections):
        name = section.Name.rstrip(b"\0").decode()
        if index >= len(patched.sections):
            print("section %s: gone" % name)
            continue
        other = patched.sections[index]
        same = section_fields(section) == section_fields(other) and section.get_data() == other.get_data()
        print("section %s: %s" % (name, "same" if same else "changed"))
    for section in patched.sections[len(original.sections):]:
        print("section %s: added" % section.Name.rstrip(b"\0").decode())
    data = patched.__data__
    for kind in patched.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                leaf = language.data.struct
                at = patched.get_offset_from_rva(leaf.OffsetToData)
                print("%s/%s/%s %d %d %s" % (name_of(kind), name_of(name), name_of(language), leaf.CodePage, leaf.Size,
                                             fnv(data[at:at + leaf.Size])))


main()
