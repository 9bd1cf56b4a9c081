#!/usr/bin/env python3
"""Writes the project-file fixtures of tests/project from scratch, with nothing but the
standard library, so that they stand for files written by another, earlier writer:

  earlier_writer.tlp   a good project in every form a reader must accept (see below)
  bad/*.tlp            broken or hostile files, each with the one failure it must give

Run it from anywhere; it rewrites the files beside itself. The tests list what each file
must give, so a change here needs a change there."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, colour_type, rows, palette=None, trns=None, bit_depth=8):
    """A PNG with one IDAT chunk; rows are the unfiltered bytes of each row."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", palette)
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


def pak(entries, name_filler=b"\x00", directory_offset=None, directory_size=None):
    """A container laid out by hand: header, entries back to back, 128-byte records.
    name_filler fills each name field behind its terminating zero byte."""
    data = b""
    records = b""
    offset = 12
    for name, content in entries:
        field = name + b"\x00"
        field += (name_filler * 120)[: 120 - len(field)]
        assert len(field) == 120
        records += field + struct.pack("<ii", offset, len(content))
        data += content
        offset += len(content)
    header = b"PACK" + struct.pack(
        "<ii",
        offset if directory_offset is None else directory_offset,
        len(records) if directory_size is None else directory_size,
    )
    return header + data + records


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


# The images of earlier_writer.tlp, one per colour type a writer may have used. The test
# holds the same pixels.
HOME = png(2, 2, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 128]), bytes([0, 0, 255, 0, 10, 20, 30, 255])])
STAR = png(3, 1, 2, [bytes([1, 2, 3, 4, 5, 6, 7, 8, 9])])
ICON_FIRST = png(1, 1, 3, [bytes([1])], palette=bytes([0, 0, 0, 200, 100, 50]), trns=bytes([255, 77]))
ICON_SECOND = png(1, 1, 0, [bytes([99])])

# Settings in another order and letter case, a comment among them, sprite elements under
# other names, single quotes, blanks around "=", a value with an encoded byte 233, and two
# sprites that name the same image (each has its own entry, in the order of the sprites).
EARLIER_XML = crlf([
    '<?xml version="1.0" encoding="iso-8859-1"?>',
    "<!-- written by hand -->",
    "<LayersInfo>",
    "  <LAYERS>",
    '    <Layer0 X="0" Y="0" ID="home">home.png</Layer0>',
    "    <Sprite ID='star' Y = '-7' X=\"-5\">star &amp; moon.png</Sprite>",
    '    <Layer2 X="3000" Y="12" ID="caf&#xE9;">icon.png</Layer2>',
    '    <x X="40" Y="41" ID="icon-2">ICON.PNG</x>',
    "  </LAYERS>",
    "  <options>",
    "    <vertical>0</vertical>",
    "    <Pad>3</Pad>",
    "    <!-- sizes follow -->",
    "    <zonew>4000</zonew>",
    "    <ZoneH>10</ZoneH>",
    "    <Class>sprite-</Class>",
    "    <CSS>cursor:pointer;</CSS>",
    "  </options>",
    "</LayersInfo>",
])

EARLIER = pak(
    [
        (b"home.png", HOME),
        (b"star & moon.png", STAR),
        (b"icon.png", ICON_FIRST),
        (b"icon.png", ICON_SECOND),
        (b"layers.xml", EARLIER_XML),
    ],
    name_filler=b"\xcd",
)

GOOD_OPTIONS = [
    "  <Options>",
    "    <ZoneW>64</ZoneW>",
    "    <ZoneH>64</ZoneH>",
    "    <Pad>0</Pad>",
    "    <CSS/>",
    "    <Class/>",
    "    <Vertical>-1</Vertical>",
    "  </Options>",
]


def description(layers, options=GOOD_OPTIONS):
    return crlf(['<?xml version="1.0" encoding="iso-8859-1"?>', "<LayersInfo>"] + layers + options +
                ["</LayersInfo>"])


ONE_SPRITE = description(["  <Layers>", '    <Layer0 X="0" Y="0" ID="home">home.png</Layer0>', "  </Layers>"])

BAD = {
    "compressed.tlp": b"PACZ" + struct.pack("<ii", 12, 0),
    "lower_case_signature.tlp": b"pack" + struct.pack("<ii", 12, 0),
    "text_file.tlp": b"just some notes\n",
    "short_header.tlp": b"PACK\x0c\x00",
    # A directory claimed to be 2 GiB long in a 12-byte file.
    "huge_directory.tlp": b"PACK" + struct.pack("<ii", 12, 0x7FFFFF80),
    "negative_directory_offset.tlp": pak([(b"layers.xml", ONE_SPRITE)], directory_offset=-128),
    "truncated.tlp": EARLIER[: len(EARLIER) // 2],
    # The description's record claims 1 GiB of data.
    "entry_past_end.tlp": (lambda good: good[:-4] + struct.pack("<i", 1 << 30))(
        pak([(b"home.png", HOME), (b"layers.xml", ONE_SPRITE)])),
    "missing_image.tlp": pak([(b"layers.xml", ONE_SPRITE)]),
    "broken_image.tlp": pak([(b"home.png", HOME[:40]), (b"layers.xml", ONE_SPRITE)]),
    "deep_nesting.tlp": pak([(b"layers.xml", b"<a>" * 1000)]),
    "unclosed_root.tlp": pak([(b"layers.xml", b"<LayersInfo><Layers/>")]),
    "no_options.tlp": pak([(b"home.png", HOME),
                           (b"layers.xml", description(["  <Layers>", '    <Layer0 X="0" Y="0" ID="home">home.png'
                                                        "</Layer0>", "  </Layers>"], options=[]))]),
    "no_layers.tlp": pak([(b"layers.xml", description([]))]),
    "no_zoneh.tlp": pak([(b"layers.xml", description(["  <Layers/>"], [o for o in GOOD_OPTIONS if "ZoneH" not in o]))]),
    "no_id.tlp": pak([(b"home.png", HOME),
                      (b"layers.xml", description(["  <Layers>", '    <Layer0 X="0" Y="0">home.png</Layer0>',
                                                   "  </Layers>"]))]),
}


def main():
    with open(os.path.join(HERE, "earlier_writer.tlp"), "wb") as f:
        f.write(EARLIER)
    os.makedirs(os.path.join(HERE, "bad"), exist_ok=True)
    for name, content in BAD.items():
        with open(os.path.join(HERE, "bad", name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
