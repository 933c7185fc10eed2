# SPDX-License-Identifier: GPL-3.0-or-later
"""The table of steps: a blind user's tasks in Belvora, done from the
keyboard, and what Orca must say at each.

Each step is a dict:
    name   what the user does
    keys   xdotool key names pressed in turn ("type:TEXT" types TEXT)
    hear   phrases Orca must say after the keys, in this order (each is
           looked for within what Orca says, utterances joined by blanks)
    order  False: the phrases of hear may come in any order
    once   phrases that must be said exactly once (an input's value, whose
           last letters Orca repeats when it echoes a selection)
    never  phrases that must not be said (besides NOISE, which no step may say)
    start  the program is started instead of keys pressed
    exits  the program must have ended after the keys
The register is register.CLIENTS and register.VISITS: the program starts on
Ana Anić, who has three visits.

A phrase Orca says is its own wording for a role ("push button", "text",
"page tab") next to the program's label or value.
"""
import time

# The new visit's stamp begins with today's date.
TODAY = time.strftime("%d.%m.%Y")
# What no step may say: the page stack of the page control is a container,
# not something the user works with. Every step checks it.
NOISE = ["layered pane"]

STEPS = [
    # Choose a client and hear its name.
    dict(name="start: the client list names the current client", start=True, hear=["Klijenti", "Ana Anić"],
         order=False, timeout=20),
    dict(name="Down: the next client", keys=["Down"], hear=["Bora Borić"]),
    dict(name="Down: the one after", keys=["Down"], hear=["Vesna Vasić"]),
    dict(name="Up: back", keys=["Up"], hear=["Bora Borić"]),
    dict(name="Up: back to the first", keys=["Up"], hear=["Ana Anić"]),
    # Read its data: each input once, with its label.
    dict(name="Tab: the tab strip", keys=["Tab"], hear=["Podaci", "page tab"]),
    dict(name="Tab: Ime i prezime", keys=["Tab"], hear=["Ime i prezime", "text", "Ana Anić"],
         once=["Ana Ani"]),
    dict(name="Tab: Adresa", keys=["Tab"], hear=["Adresa", "text", "Njegoševa 12, Beograd"],
         once=["Njegoševa 12, Beogr"]),
    dict(name="Tab: Telefon", keys=["Tab"], hear=["Telefon", "text", "011/111-222"], once=["011/111-22"]),
    dict(name="Tab: Napomena", keys=["Tab"], hear=["Napomena", "text", "Alergija na penicilin."],
         once=["Alergija na penicilin"]),
    dict(name="Tab: Nov klijent", keys=["Tab"], hear=["Nov klijent", "push button"]),
    dict(name="Tab: into the client list, which names its entry", keys=["Tab"], hear=["Klijenti", "Ana Anić"],
         order=False),
    dict(name="Shift+Tab: out of the list", keys=["shift+Tab"], hear=["Nov klijent", "push button"]),
    # Go to its visits; move through them; read a visit's text.
    dict(name="Ctrl+Tab: the visits page, its list names the newest visit", keys=["ctrl+Tab"],
         hear=["Posete", "24.01.2026 11:30"]),
    dict(name="Up: the visit before", keys=["Up"], hear=["17.01.2026 10:15"]),
    dict(name="Up: the first visit", keys=["Up"], hear=["10.01.2026 09:00"]),
    dict(name="Down: the second visit", keys=["Down"], hear=["17.01.2026 10:15"]),
    dict(name="Tab: Nova", keys=["Tab"], hear=["Nova", "push button"]),
    dict(name="Tab: Izmene", keys=["Tab"], hear=["Izmene", "push button"]),
    dict(name="Tab: Brisanje", keys=["Tab"], hear=["Brisanje", "push button"]),
    dict(name="Tab: the visit's text", keys=["Tab"], hear=["Opis posete", "Kontrola posle ultrazvuka. Nalaz uredan."]),
    dict(name="Shift+Tab: Brisanje", keys=["shift+Tab"], hear=["Brisanje", "push button"]),
    dict(name="Shift+Tab: Izmene", keys=["shift+Tab"], hear=["Izmene", "push button"]),
    dict(name="Shift+Tab: Nova", keys=["shift+Tab"], hear=["Nova", "push button"]),
    # Add a visit with its button.
    dict(name="Nova: the visit editor opens on the stamp", keys=["space"],
         hear=["Pisanje posete", "Vreme posete", "text", TODAY], once=[TODAY]),
    dict(name="type a label; Tab: the visit's text", keys=["type:Kontrola pritiska", "Tab"],
         hear=["Tekst posete", "text"]),
    dict(name="type the text; Tab: Snimi", keys=["type:Pritisak 120/80.", "Tab"], hear=["Snimi", "push button"]),
    dict(name="Tab: Otkaži", keys=["Tab"], hear=["Otkaži", "push button"]),
    dict(name="Shift+Tab: Snimi", keys=["shift+Tab"], hear=["Snimi", "push button"]),
    dict(name="Snimi: back on Nova", keys=["space"], hear=["Nova", "push button"]),
    dict(name="Shift+Tab: the visit list names the new visit", keys=["shift+Tab"],
         hear=["Posete", "Kontrola pritiska"], order=False),
    # Edit a visit with the shortcut (Backspace) and with its button.
    dict(name="Backspace: the editor opens on the new visit", keys=["BackSpace"],
         hear=["Pisanje posete", "Vreme posete", "Kontrola pritiska"], once=["Kontrola pritisk"]),
    dict(name="Tab: its text", keys=["Tab"], hear=["Tekst posete", "Pritisak 120/80."], once=["Pritisak 120/8"]),
    dict(name="Tab Tab: Otkaži", keys=["Tab", "Tab"], hear=["Otkaži", "push button"]),
    dict(name="Otkaži: back in the visit list on the new visit", keys=["space"], hear=["Kontrola pritiska"]),
    dict(name="Tab Tab: Izmene", keys=["Tab", "Tab"], hear=["Izmene", "push button"]),
    dict(name="Izmene: the editor opens on the new visit", keys=["space"],
         hear=["Pisanje posete", "Vreme posete", "Kontrola pritiska"], once=["Kontrola pritisk"]),
    dict(name="type a new label; Tab Tab: Snimi", keys=["type:Kontrola pritiska 2", "Tab", "Tab"],
         hear=["Snimi", "push button"]),
    dict(name="Snimi: back on Izmene", keys=["space"], hear=["Izmene", "push button"]),
    # Add a visit with the shortcut (Ins) and leave the editor with Otkaži.
    dict(name="Shift+Tab Shift+Tab: the visit list", keys=["shift+Tab", "shift+Tab"], hear=["Posete"]),
    # Insert is Orca's own key: Orca+Backspace lets the next key through.
    dict(name="Insert+Backspace: Orca lets the next key through", keys=["Insert+BackSpace"],
         hear=["Bypass mode enabled"]),
    # Orca 43 does not speak the title of a window that a key it let through
    # in bypass mode opened (the same editor opened from "Nova" is heard with
    # it): its input and the new stamp are what it says.
    dict(name="Ins: the editor opens on a new stamp", keys=["Insert"], hear=["Vreme posete", TODAY],
         once=[TODAY]),
    dict(name="Tab Tab Tab: Otkaži", keys=["Tab", "Tab", "Tab"], hear=["Otkaži", "push button"]),
    dict(name="Otkaži: back in the visit list", keys=["space"], hear=["Posete"]),
    # Delete a visit with the shortcut (Del), answering No twice, then with
    # its button, answering Yes.
    dict(name="Del: the first question", keys=["Delete"], hear=["Brisanje poslednje posete?", "Yes", "push button"]),
    dict(name="Tab: No", keys=["Tab"], hear=["No", "push button"]),
    dict(name="No: the second question", keys=["space"], hear=["Brisanje svih poseta?", "Yes", "push button"]),
    dict(name="Tab: No", keys=["Tab"], hear=["No", "push button"]),
    dict(name="No: back in the visit list", keys=["space"], hear=["Posete"]),
    dict(name="Tab Tab Tab: Brisanje", keys=["Tab", "Tab", "Tab"], hear=["Brisanje", "push button"]),
    dict(name="Brisanje: the first question", keys=["space"], hear=["Brisanje poslednje posete?", "Yes"]),
    dict(name="Yes: the newest visit goes; back on Brisanje", keys=["space"], hear=["Brisanje", "push button"]),
    # Search.
    dict(name="Ctrl+Tab: the search page", keys=["ctrl+Tab"], hear=["Deo imena ili prezimena", "text"]),
    dict(name="type a part of a name; Tab: Izlistaj", keys=["type:ra", "Tab"], hear=["Izlistaj", "push button"]),
    dict(name="Izlistaj; Tab: the results list names its first entry", keys=["space", "Tab"],
         hear=["Rezultati pretrage", "Bora Borić"], order=False),
    dict(name="Down: the second result, chosen", keys=["Down"], hear=["Goran Grujić"]),
    # The about and help pages.
    dict(name="Ctrl+Tab: the about page", keys=["ctrl+Tab"], hear=["O programu", "Autor ne preuzima"]),
    dict(name="Ctrl+Tab: the help page", keys=["ctrl+Tab"], hear=["Pomoć", "Program je namenjen evidenciji"]),
    dict(name="Ctrl+Tab: the data page again, on the control it was left on", keys=["ctrl+Tab"],
         hear=["Nov klijent", "push button"]),
    dict(name="Tab: the client list names the found client", keys=["Tab"], hear=["Klijenti", "Goran Grujić"],
         order=False),
    dict(name="Up: arrows move from the found client", keys=["Up"], hear=["Vesna Vasić"]),
    # A new client: the focus jumps into the name input.
    dict(name="Tab ×6: Nov klijent", keys=["Tab"] * 6, hear=["Nov klijent", "push button"]),
    dict(name="Nov klijent: the name input of the new client", keys=["space"], hear=["Ime i prezime", "text"]),
    dict(name="type a name; Tab ×4: Upis promena", keys=["type:Dragan Dragić"] + ["Tab"] * 4,
         hear=["Upis promena", "push button"]),
    # The exit question.
    dict(name="Alt+F4: the exit question", keys=["alt+F4"], hear=["Nisu upisane sve izmene.", "Ipak izlaz?", "Yes"]),
    dict(name="Tab: No", keys=["Tab"], hear=["No", "push button"]),
    dict(name="No: back in the client list on the unsaved client", keys=["space"], hear=["Klijenti", "Dragan Dragić"],
         order=False),
    dict(name="Alt+F4, Yes: the program ends", keys=["alt+F4"], hear=["Ipak izlaz?"]),
    dict(name="Yes", keys=["space"], hear=[], exits=True),
]

# Reading an input word by word: Ctrl+Left and Ctrl+Right move the caret by
# words; Orca says the word the caret lands on going left, and the word it
# passed over going right. Its own table, so that a program that stops
# answering here does not take the tasks above with it.
WORDS = [
    dict(name="start", start=True, hear=["Klijenti", "Ana Anić"], order=False, timeout=20),
    dict(name="Tab Tab: Ime i prezime", keys=["Tab", "Tab"], hear=["Ime i prezime"]),
    dict(name="End: the caret at the end", keys=["End"], hear=[]),
    dict(name="Ctrl+Left: the last word", keys=["ctrl+Left"], hear=["Anić"]),
    dict(name="Ctrl+Left: the first word", keys=["ctrl+Left"], hear=["Ana"]),
    dict(name="Ctrl+Right: over the first word", keys=["ctrl+Right"], hear=["Ana"]),
    dict(name="Ctrl+Right: over the last word, to the end", keys=["ctrl+Right"], hear=["Anić"]),
    dict(name="Tab: the program still answers", keys=["Tab"], hear=["Adresa"]),
    dict(name="Alt+F4: the program ends", keys=["alt+F4"], hear=[], exits=True),
]

TABLES = {"tasks": STEPS, "words": WORDS}
