#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a small register in the program's record layout.

Clients are TKlijent records of 4546 bytes: name (102 UTF-16 units), phone
(52), address (102), note (2002), visits file name (14), the modified flag and
a reserved byte. Visits are TPoseta records of 4108 bytes: label (52 units)
and text (2002).

usage: register.py PROGRAM_FOLDER [CLIENTS]
    Without CLIENTS: the harness's four clients, the first with three visits.
    With CLIENTS: that many numbered clients, "Klijent 000001" on, each with
    its visits file name and no visits file.
"""
import os
import sys

CLIENT_SIZE = 4546
VISIT_SIZE = 4108


def field(text, units):
    data = text.encode("utf-16-le")
    if len(data) > units * 2:
        raise ValueError(f"{text!r} is longer than {units} units")
    return data + bytes(units * 2 - len(data))


def client(name, phone="", address="", note="", visits_file=""):
    record = (
        field(name, 102) + field(phone, 52) + field(address, 102) + field(note, 2002) + field(visits_file, 14) + b"\0\0"
    )
    assert len(record) == CLIENT_SIZE
    return record


def visit(label, text):
    record = field(label, 52) + field(text, 2002)
    assert len(record) == VISIT_SIZE
    return record


# The harness's register: what each step of the table expects to hear.
CLIENTS = [
    ("Ana Anić", "011/111-222", "Njegoševa 12, Beograd", "Alergija na penicilin."),
    ("Bora Borić", "021/333-444", "Žička 3, Novi Sad", ""),
    ("Vesna Vasić", "018/555-666", "Cara Dušana 7, Niš", ""),
    ("Goran Grujić", "034/777-888", "Kneza Miloša 9, Kragujevac", ""),
]
VISITS = [
    ("10.01.2026 09:00", "Prvi pregled. Zakazan ultrazvuk."),
    ("17.01.2026 10:15", "Kontrola posle ultrazvuka. Nalaz uredan."),
    ("24.01.2026 11:30", "Terapija nastavljena bez izmena."),
]


def write(folder, count=None):
    baza = os.path.join(folder, "baza")
    os.makedirs(baza, exist_ok=True)
    with open(os.path.join(baza, "Klijenti.kln"), "wb") as clients:
        if count is None:
            for i, (name, phone, address, note) in enumerate(CLIENTS):
                clients.write(client(name, phone, address, note, f"p{i + 1}.kln"))
            with open(os.path.join(baza, "p1.kln"), "wb") as visits:
                visits.write(b"".join(visit(label, text) for label, text in VISITS))
            for i in range(1, len(CLIENTS)):
                open(os.path.join(baza, f"p{i + 1}.kln"), "wb").close()
        else:
            chunk = []
            for i in range(count):
                chunk.append(client(f"Klijent {i + 1:06d}", visits_file=f"p{i + 1}.kln"))
                if len(chunk) == 4096 or i + 1 == count:
                    clients.write(b"".join(chunk))
                    chunk = []


if __name__ == "__main__":
    write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else None)
