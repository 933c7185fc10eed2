#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Run it again after changing a seed; the files are small and kept in git.
"""
import pathlib
import shutil
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"
CLIENT = 4546
VISIT = 4108


def u16(text, width=None):
    """UTF-16LE units of text (str, or a list of ints for raw units), NUL-padded to width."""
    units = text if isinstance(text, list) else list(struct.unpack(f"<{len(text.encode('utf-16-le')) // 2}H", text.encode("utf-16-le")))
    if width is not None:
        units = (units + [0] * width)[:width]
    return struct.pack(f"<{len(units)}H", *units)


def client(name="", phone="", address="", note="", visits="", modified=0, reserved=0):
    record = u16(name, 102) + u16(phone, 52) + u16(address, 102) + u16(note, 2002) + u16(visits, 14)
    record += bytes([modified, reserved])
    assert len(record) == CLIENT
    return record


def visit(stamp="", text=""):
    record = u16(stamp, 52) + u16(text, 2002)
    assert len(record) == VISIT
    return record


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def journal(offset, record, old=None, length=None, size=VISIT, tag=b"BelvJrnl", version=2, damage=0):
    """A record-write journal: header, new and old record, FNV-1a 64 (plus `damage`)."""
    old = bytes(size) if old is None else old
    length = offset if length is None else length
    body = tag + struct.pack("<IIQQ", version, size, offset, length) + record + old
    return body + struct.pack("<Q", (fnv1a64(body) + damage) & 0xFFFFFFFFFFFFFFFF)


# fuzz_journal's input: how the journal is made, the file's whole records,
# the bytes of a partial one, then the journal.
RAW, OWN_HEADER, RECORD_INDEX, LENGTH_IS_OFFSET, OLD_FROM_FILE = 1, 2, 4, 8, 16


def journal_case(how, records, tail, rest):
    return bytes([how, records, tail]) + rest


def file_visit(i):
    """Record i of fuzz_journal's visits file: every byte 0x30 + i."""
    return bytes([0x30 + i]) * VISIT


def text_case(width, previous, text):
    """Header of fuzz_text_fields: width seed, split seed, then previous + text units."""
    prev, rest = u16(previous), u16(text)
    return struct.pack("<HH", width - 1, len(prev) // 2) + prev + rest


SEEDS = {
    "fuzz_clients_file": {
        "empty": b"",
        "partial_record": b"\x41\x00\x42\x00\x43",
        "one_zero_record": bytes(CLIENT),
        "one_and_half_records": bytes(CLIENT + CLIENT // 2),
        "modified_ff": client("Ana Anić", "011 123 456", "Knez Mihailova 1", "prva\r\nposeta", "p1.kln", 0xFF, 7),
        "lone_surrogate_name": client([0x50, 0xD800, 0x78, 0xDC00], visits="p2.kln", modified=1),
        "full_width_fields": client("I" * 102, "T" * 52, "A" * 102, "N" * 2002, "p12345678.kln!")
        + client("Đorđe Šćekić", visits="../p1.kln"),
    },
    "fuzz_visits_file": {
        "empty": b"",
        "partial_record": b"\x30\x00\x31",
        "one_zero_record": bytes(VISIT),
        "one_and_half_records": bytes(VISIT + VISIT // 2),
        "two_visits": visit("01.02.2024 10:00:00", "Pregled.\r\nSve u redu.") + visit("03.02.2024", "kontrola"),
        "full_width_text": visit("V" * 52, "t" * 2002),
        "lone_surrogate_stamp": visit([0xDBFF, 0x31, 0xDFFF], "x"),
    },
    "fuzz_text_fields": {
        "empty": b"",
        "header_only": struct.pack("<HH", 9, 0),
        "fits": text_case(10, "", "Marko"),
        "cut_at_width": text_case(3, "", "abcdef"),
        "cut_splits_pair": text_case(2, "", "a\U0001F600b"),
        "pair_fits_exactly": text_case(3, "", "a\U0001F600"),
        "nul_inside_text": text_case(8, "", "ab\0cd"),
        "old_contents_no_nul": text_case(102, "xyz", ""),
        "lone_high_at_end": text_case(4, "q", [0x61, 0xD83D]),
        "widest_field": text_case(2002, "N", "Napomena " * 3),
    },
    "fuzz_journal": {
        "empty": journal_case(RAW, 3, 0, b""),
        "header_only": journal_case(RAW, 3, 0, journal(VISIT, b"", length=3 * VISIT)[:32]),
        "second_record": journal_case(RAW, 3, 0, journal(VISIT, visit("05.05.2025 12:00:00", "iz dnevnika"), file_visit(1), 3 * VISIT)),
        "at_the_end": journal_case(RAW, 3, 0, journal(3 * VISIT, visit("posle kraja"))),
        "past_the_end": journal_case(RAW, 3, 0, journal(4 * VISIT, visit("daleko"), length=3 * VISIT)),
        "far_out": journal_case(RAW, 3, 0, journal(4546 << 20, visit("daleko"), length=3 * VISIT)),
        "off_a_boundary": journal_case(RAW, 3, 0, journal(VISIT + 2, visit("pomereno"), length=3 * VISIT)),
        "bad_checksum": journal_case(RAW, 3, 0, journal(0, visit("prvi"), file_visit(0), 3 * VISIT, damage=1)),
        "client_size": journal_case(RAW, 3, 0, journal(0, client("Ana"), size=CLIENT)),
        "one_byte_more": journal_case(RAW, 3, 0, journal(0, visit("prvi"), file_visit(0), 3 * VISIT) + b"\0"),
        "built_overwrite": journal_case(RECORD_INDEX | OLD_FROM_FILE, 3, 0, bytes(16) + bytes([1]) + bytes(15) + visit("nova")),
        "built_append": journal_case(RECORD_INDEX | LENGTH_IS_OFFSET | OLD_FROM_FILE, 2, 0, bytes(16) + bytes([2]) + bytes(15) + visit("nova")),
        "built_over_a_partial_record": journal_case(RECORD_INDEX | OLD_FROM_FILE, 2, 100, bytes(16) + bytes([2]) + bytes(15) + visit("nova")),
        "built_far_out": journal_case(0, 3, 0, bytes(16) + struct.pack("<QQ", 4546 << 20, 3 * VISIT) + visit("daleko")),
    },
    "fuzz_visits_name": {
        "empty": b"",
        "p1": u16("p1.kln"),
        "leading_zeros": u16("p0012.kln"),
        "no_digits": u16("p.kln"),
        "parent_folder": u16("../p1.kln"),
        "trailing_nul": u16("p1.kln\0"),
        "upper_case": u16("P1.KLN"),
        "double_extension": u16("p1.kln.kln"),
        "backslash": u16("p1\\.kln"),
        "non_ascii": u16("pé.kln straße ǆ"),
        "lone_surrogates": u16([0x70, 0xD800, 0x2E, 0xDC00, 0x6B]),
        "odd_length": u16("p1.kln") + b"\x00",
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = ROOT / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
