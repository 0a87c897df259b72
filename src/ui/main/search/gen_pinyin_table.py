#!/usr/bin/env python3
"""Writes PinyinTable.cpp: one toneless Mandarin syllable per GBK double-byte code.

The readings come from the Unihan database of the Unicode Character Database
(field kMandarin, the customary Mandarin reading; its first value when there
are several). Debian ships it in the unicode-data package:

    apt-get install unicode-data
    python3 gen_pinyin_table.py [--readings /usr/share/unicode/Unihan_Readings.txt.bz2]

The build does not need the package: the generated table is committed.

Every GBK code (lead 0x81..0xFE, trail 0x40..0xFE without 0x7F) is decoded
the way the client encodes names, through glibc iconv "GBK" (loaded with
ctypes). Where no C library iconv is at hand, Python's 'gbk' codec is used:
on glibc 2.36 the two agree on every double-byte code, which the script
checks whenever both are available.

Standard library only.
"""

import argparse
import bz2
import ctypes
import ctypes.util
import io
import os
import re
import sys
import unicodedata
import zipfile

LEAD_FIRST, LEAD_LAST = 0x81, 0xFE
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFE
ROWS = LEAD_LAST - LEAD_FIRST + 1  # 126
COLS = TRAIL_LAST - TRAIL_FIRST + 1  # 191
PER_LINE = 32

DEFAULT_READINGS = [
    "/usr/share/unicode/Unihan_Readings.txt.bz2",
    "/usr/share/unicode/Unihan_Readings.txt",
    "/usr/share/unicode/Unihan.zip",
]

LICENSE_V3 = """\
UNICODE LICENSE V3

COPYRIGHT AND PERMISSION NOTICE

{copyright}

NOTICE TO USER: Carefully read the following legal agreement. BY
DOWNLOADING, INSTALLING, COPYING OR OTHERWISE USING DATA FILES, AND/OR
SOFTWARE, YOU UNEQUIVOCALLY ACCEPT, AND AGREE TO BE BOUND BY, ALL OF THE
TERMS AND CONDITIONS OF THIS AGREEMENT. IF YOU DO NOT AGREE, DO NOT
DOWNLOAD, INSTALL, COPY, DISTRIBUTE OR USE THE DATA FILES OR SOFTWARE.

Permission is hereby granted, free of charge, to any person obtaining a
copy of data files and any associated documentation (the "Data Files") or
software and any associated documentation (the "Software") to deal in the
Data Files or Software without restriction, including without limitation
the rights to use, copy, modify, merge, publish, distribute, and/or sell
copies of the Data Files or Software, and to permit persons to whom the
Data Files or Software are furnished to do so, provided that either (a)
this copyright and permission notice appear with all copies of the Data
Files or Software, or (b) this copyright and permission notice appear in
associated Documentation.

THE DATA FILES AND SOFTWARE ARE PROVIDED "AS IS", WITHOUT WARRANTY OF ANY
KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF
MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT OF
THIRD PARTY RIGHTS.

IN NO EVENT SHALL THE COPYRIGHT HOLDER OR HOLDERS INCLUDED IN THIS NOTICE
BE LIABLE FOR ANY CLAIM, OR ANY SPECIAL INDIRECT OR CONSEQUENTIAL DAMAGES,
OR ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS,
WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION,
ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THE DATA
FILES OR SOFTWARE.

Except as contained in this notice, the name of a copyright holder shall
not be used in advertising or otherwise to promote the sale, use or other
dealings in these Data Files or Software without prior written
authorization of the copyright holder.

SPDX-License-Identifier: Unicode-3.0"""


def open_readings(path):
    """Text of Unihan_Readings.txt from a plain, .bz2 or Unihan.zip file."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            return z.read("Unihan_Readings.txt").decode("utf-8")
    if path.endswith(".bz2"):
        with bz2.open(path, "rb") as f:
            return f.read().decode("utf-8")
    with io.open(path, encoding="utf-8") as f:
        return f.read()


def parse_readings(text):
    """(first kMandarin reading per code point, Unicode version, copyright line)."""
    readings = {}
    version = None
    copyright_line = None
    for line in text.splitlines():
        if line.startswith("#"):
            m = re.match(r"#\s*Unicode version:\s*(\S+)", line)
            if m:
                version = m.group(1)
            m = re.match(r"#\s*(©.*Unicode.*Inc\.)", line)
            if m and copyright_line is None:
                copyright_line = m.group(1).replace("®", "")
            continue
        parts = line.split("\t")
        if len(parts) == 3 and parts[1] == "kMandarin":
            readings[int(parts[0][2:], 16)] = parts[2].split()[0]
    if not readings:
        sys.exit("no kMandarin readings found")
    return readings, version or "unknown", copyright_line or "© Unicode, Inc."


def toneless(reading):
    """ASCII syllable of a reading: tone marks dropped, ü written v."""
    out = []
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308" and out and out[-1] == "u":
            out[-1] = "v"
        elif unicodedata.combining(ch):
            continue
        else:
            out.append(ch)
    syllable = "".join(out)
    if not re.fullmatch(r"[a-z]{1,6}", syllable):
        sys.exit("unexpected reading %r -> %r" % (reading, syllable))
    return syllable


class GlibcGbk:
    """GBK to text through the C library's iconv, as the client converts."""

    def __init__(self):
        name = ctypes.util.find_library("c")
        libc = ctypes.CDLL(name, use_errno=True)
        libc.iconv_open.restype = ctypes.c_void_p
        libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        libc.iconv.restype = ctypes.c_size_t
        libc.iconv.argtypes = [
            ctypes.c_void_p,
            ctypes.POINTER(ctypes.c_char_p),
            ctypes.POINTER(ctypes.c_size_t),
            ctypes.POINTER(ctypes.c_char_p),
            ctypes.POINTER(ctypes.c_size_t),
        ]
        cd = libc.iconv_open(b"UTF-8", b"GBK")
        if cd is None or cd == ctypes.c_void_p(-1).value:
            raise OSError("iconv_open(UTF-8, GBK) failed")
        self.libc, self.cd = libc, cd

    def decode(self, data):
        self.libc.iconv(self.cd, None, None, None, None)
        src = ctypes.create_string_buffer(data, len(data))
        dst = ctypes.create_string_buffer(16)
        src_p = ctypes.c_char_p(ctypes.addressof(src))
        dst_p = ctypes.c_char_p(ctypes.addressof(dst))
        src_left, dst_left = ctypes.c_size_t(len(data)), ctypes.c_size_t(16)
        r = self.libc.iconv(
            self.cd, ctypes.byref(src_p), ctypes.byref(src_left), ctypes.byref(dst_p), ctypes.byref(dst_left)
        )
        if r == ctypes.c_size_t(-1).value or src_left.value:
            return None
        return dst.raw[: 16 - dst_left.value].decode("utf-8")


def python_gbk(data):
    try:
        return data.decode("gbk")
    except UnicodeDecodeError:
        return None


def decoder():
    try:
        glibc = GlibcGbk()
    except (OSError, AttributeError, TypeError) as e:
        print("glibc iconv not available (%s); using Python's gbk codec" % e, file=sys.stderr)
        return python_gbk, "Python gbk codec"
    differ = []
    for lead, trail in codes():
        data = bytes([lead, trail])
        if glibc.decode(data) != python_gbk(data):
            differ.append(data.hex())
    if differ:
        print("glibc iconv and Python's gbk codec differ at %d codes (glibc used): %s"
              % (len(differ), " ".join(differ[:20])), file=sys.stderr)
    return glibc.decode, "glibc iconv GBK"


def codes():
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        for trail in range(TRAIL_FIRST, TRAIL_LAST + 1):
            if trail != 0x7F:
                yield lead, trail


def build(readings, decode):
    """(syllable list, table of ROWS * COLS syllable numbers, 0 = no reading)."""
    found = {}
    for lead, trail in codes():
        text = decode(bytes([lead, trail]))
        if text and len(text) == 1 and ord(text) in readings:
            found[(lead, trail)] = toneless(readings[ord(text)])
    syllables = sorted(set(found.values()))
    number = {s: i + 1 for i, s in enumerate(syllables)}
    table = [0] * (ROWS * COLS)
    for (lead, trail), s in found.items():
        table[(lead - LEAD_FIRST) * COLS + (trail - TRAIL_FIRST)] = number[s]
    return syllables, table


def render(syllables, table, version, copyright_line, source, decoder_name):
    notice = "\n".join(("// " + l).rstrip() for l in LICENSE_V3.format(copyright=copyright_line).splitlines())
    out = []
    out.append("// generated by gen_pinyin_table.py; do not edit.")
    out.append("//")
    out.append("// One toneless Mandarin syllable per GBK double-byte code, derived from the")
    out.append("// Unicode Character Database, Unihan version %s, field kMandarin (the first" % version)
    out.append("// reading), file %s; GBK decoded with %s." % (os.path.basename(source), decoder_name))
    out.append("// The data is modified: tone marks are dropped, u with diaeresis is written v,")
    out.append("// and characters are numbered by GBK code. The Unicode data is licensed thus:")
    out.append("//")
    out.append(notice)
    out.append("")
    out.append('#include "ui/main/search/PinyinTable.h"')
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace zefo {")
    out.append("namespace {")
    out.append("")
    out.append("constexpr int kSyllableCount = %d;" % len(syllables))
    out.append("")
    out.append("// clang-format off")
    out.append("// Number 0 is no reading.")
    out.append("const char* const kSyllables[kSyllableCount + 1] = {")
    names = ['""'] + ['"%s"' % s for s in syllables]
    for i in range(0, len(names), 12):
        out.append("  " + ", ".join(names[i:i + 12]) + ",")
    out.append("};")
    out.append("")
    out.append("// Row lead - 0x%X, column trail - 0x%X." % (LEAD_FIRST, TRAIL_FIRST))
    out.append("const uint16_t kTable[%d * %d] = {" % (ROWS, COLS))
    for i in range(0, len(table), PER_LINE):
        out.append("  " + ",".join(str(n) for n in table[i:i + PER_LINE]) + ",")
    out.append("};")
    out.append("// clang-format on")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("int PinyinSyllableCount() { return kSyllableCount; }")
    out.append("")
    out.append("const char* PinyinSyllable(int number) {")
    out.append('  return number >= 1 && number <= kSyllableCount ? kSyllables[number] : "";')
    out.append("}")
    out.append("")
    out.append("int PinyinSyllableNumber(unsigned char lead, unsigned char trail) {")
    out.append("  if (lead < 0x%X || lead > 0x%X || trail < 0x%X || trail > 0x%X) return 0;"
               % (LEAD_FIRST, LEAD_LAST, TRAIL_FIRST, TRAIL_LAST))
    out.append("  return kTable[(lead - 0x%X) * %d + (trail - 0x%X)];" % (LEAD_FIRST, COLS, TRAIL_FIRST))
    out.append("}")
    out.append("")
    out.append("}  // namespace zefo")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--readings", help="Unihan_Readings.txt(.bz2) or Unihan.zip")
    parser.add_argument("--out", default=os.path.join(here, "PinyinTable.cpp"))
    args = parser.parse_args()
    source = args.readings or next((p for p in DEFAULT_READINGS if os.path.exists(p)), None)
    if not source:
        sys.exit("Unihan readings not found: apt-get install unicode-data, or pass --readings")
    readings, version, copyright_line = parse_readings(open_readings(source))
    decode, decoder_name = decoder()
    syllables, table = build(readings, decode)
    with io.open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(render(syllables, table, version, copyright_line, source, decoder_name))
    print("%s: %d syllables, %d codes with a reading" % (args.out, len(syllables), sum(1 for n in table if n)))


if __name__ == "__main__":
    main()
