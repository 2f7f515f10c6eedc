#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a Windows file says about itself, for scripts/checks/60-windows.sh.

resources.py version FILE   the version information's strings, as
                            Name=value lines, and FixedFileVersion=a.b.c.d
resources.py manifest FILE  the application manifest's settings, as
                            name=value lines
resources.py link FILE.lnk  a shortcut's Target= and Icon=

Resources are taken out with wrestool (icoutils).
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def resource(path, kind):
    data = subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", path],
                          check=True, capture_output=True).stdout
    if not data:
        sys.exit(f"resources: {path} has no resource of type {kind}")
    return data


def blocks(data, start, end):
    """The child blocks of a VS_VERSIONINFO block: (key, value, children)."""
    while start + 6 <= end:
        length, value_length, text = struct.unpack_from("<HHH", data, start)
        if length == 0:
            break
        key_end = start + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[start + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if text else value_length
        value = data[value_start:value_start + value_size]
        children = (value_start + value_size + 3) & ~3
        yield key, value, text, children, start + length
        start = (start + length + 3) & ~3


def version(path):
    data = resource(path, 16)
    for key, value, _, children, end in blocks(data, 0, len(data)):
        signature, _, ms, ls = struct.unpack_from("<IIII", value)
        if signature != 0xFEEF04BD:
            sys.exit(f"resources: {path}: no VS_FIXEDFILEINFO")
        print(f"FixedFileVersion={ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
        for name, _, _, tables, table_end in blocks(data, children, end):
            if name != "StringFileInfo":
                continue
            for language, _, _, strings, strings_end in blocks(data, tables, table_end):
                print(f"Language={language}")
                for entry, text, _, _, _ in blocks(data, strings, strings_end):
                    print(f"{entry}={text.decode('utf-16-le').rstrip(chr(0))}")


def manifest(path):
    root = ElementTree.fromstring(resource(path, 24))
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if tag == "supportedOS":
            print(f"supportedOS={element.get('Id')}")
        elif tag == "requestedExecutionLevel":
            print(f"requestedExecutionLevel={element.get('level')}")
        elif tag in ("dpiAware", "dpiAwareness", "longPathAware", "activeCodePage"):
            print(f"{tag}={(element.text or '').strip()}")


def link(path):
    data = open(path, "rb").read()
    flags, = struct.unpack_from("<I", data, 20)
    offset = 76
    if flags & 0x1:  # HasLinkTargetIDList
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if flags & 0x2:  # HasLinkInfo
        size, header = struct.unpack_from("<II", data, offset)
        base, = struct.unpack_from("<I", data, offset + 16)
        if header >= 0x24:  # the Unicode path
            unicode_base, = struct.unpack_from("<I", data, offset + 28)
            end = data.index(b"\0\0", offset + unicode_base)
            end += (end - offset - unicode_base) % 2
            print(f"Target={data[offset + unicode_base:end].decode('utf-16-le')}")
        else:
            end = data.index(b"\0", offset + base)
            # In the writer's ANSI code page: UTF-8 under Wine in a UTF-8 locale.
            target = data[offset + base:end]
            try:
                print(f"Target={target.decode('utf-8')}")
            except UnicodeDecodeError:
                print(f"Target={target.decode('cp1252')}")
        offset += size
    unicode = flags & 0x80
    for bit, name in ((0x4, "Name"), (0x8, "RelativePath"), (0x10, "WorkingDir"), (0x20, "Arguments"), (0x40, "Icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, offset)
            size = count * (2 if unicode else 1)
            text = data[offset + 2:offset + 2 + size]
            # Wine counts the terminating null in; Windows does not.
            print(f"{name}={text.decode('utf-16-le' if unicode else 'cp1252').rstrip(chr(0))}")
            offset += 2 + size


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("version", "manifest", "link"):
        sys.exit(__doc__)
    {"version": version, "manifest": manifest, "link": link}[sys.argv[1]](sys.argv[2])
