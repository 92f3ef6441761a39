#!/usr/bin/env python3
"""Writes the game's help table "Pelk Help": nine named 'TEXT' resources,
ids 128-136, in the resource-table layout the storage kit reads
("RSRC", count, then per resource type, id, name length, data length, name,
data; numbers little-endian)."""
import argparse
import struct

PAGES = [
    ("Credits",
     "Mazlo Deluxe\n\nA maze game of this desktop suite.\n\n"
     "Programming, graphics, levels, sounds and music:\nthe suite's own developers.\n\n"
     "Everything you see and hear was made for this project\nby its own build tools."),
    ("Extended Credits",
     "Tools used to make the game's data:\n\n"
     "mksheet.py draws the sprite sheets \"Pelk Graphics\" and \"Pelk Graphics Big\".\n"
     "mkxsheets.py writes the animation scripts in \"Pelk Anim\".\n"
     "mklevels.py builds \"Pelk Levels\" from plain text mazes.\n"
     "mktitles.py draws the titles in \"Pelk Titles\".\n"
     "The effects in \"Pelk Sounds\" come from sox;\n"
     "the modules in \"Pelk Musics\" are written by a small Python script.\n"
     "mkhelp.py wrote these pages."),
    ("Introduction",
     "Guide Mazlo through the maze and eat all the food\nwhile keeping away from the ghosts.\n\n"
     "A pill lets you eat the ghosts for seven seconds.\n\n"
     "The maze is 20 by 15 cells, 300 in all;\nany cell that holds a wall piece blocks the way."),
    ("How To Play",
     "Steer with the arrow keys (or the keys you chose in the preferences).\n"
     "The first key you press starts the level.\n\n"
     "Space pauses and resumes the game.\n\n"
     "You start with three lives and earn extra ones\nat 10 000, 50 000 and 100 000 points."),
    ("Standard Menus",
     "Game: start a new game, open the hall of fame, quit.\n\n"
     "Levels: choose the level file and the level where linear play starts.\n\n"
     "Help: this window."),
    ("Options Menu",
     "Preferences: the five game keys, the frame rate and the music.\n\n"
     "Wobo Wobo: the sound Mazlo makes while eating.\n\n"
     "Sounds In Game: all effects on or off."),
    ("Options Menu (continued)",
     "Linear: play the levels in order from the starting level.\n\n"
     "Random: play the levels in a random order, never the same twice.\n\n"
     "Cycle Music: move on to the next music when one ends."),
    ("Music Menu",
     "Music On/Off, Cycle Music and the list of musics.\n\n"
     "The musics are the files in the folder \"Pelk Musics\" beside the game.\n"
     "It takes tracker modules (four-channel MOD and the formats the player knows);\n"
     "files it cannot read are skipped and named in \"Unrecognized Musics\"."),
    ("Tips'n'Tricks",
     "Eat the ghosts in a row within one pill:\nthey give 200, 400, 800 and 1600 points.\n\n"
     "The frame rate goes from 1 to 100 frames per second;\n"
     "30 is the game's normal speed."),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()
    table = bytearray(b"RSRC" + struct.pack("<I", len(PAGES)))
    for number, (name, text) in enumerate(PAGES):
        name_bytes = name.encode("utf-8")
        data = text.encode("utf-8")
        table += struct.pack("<IiII", 0x54455854, 128 + number, len(name_bytes), len(data))
        table += name_bytes + data
    with open(args.output, "wb") as out:
        out.write(table)


if __name__ == "__main__":
    main()
