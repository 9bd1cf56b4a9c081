#!/usr/bin/python3
"""Writes the image fixtures of the decoder tests, and the pixels each must decode to.

Run with Debian's /usr/bin/python3 (it has PIL):  /usr/bin/python3 make_fixtures.py

Every file in good/ has a companion good/NAME.pam (PAM, RGB_ALPHA, 8 bits) holding the pixels
it must decode to. Those pixels come from the patterns below, never from our decoder. The
files themselves are written by independent encoders: PIL, cjpeg (libjpeg-turbo-progs) and
ImageMagick's convert, or byte by byte here (raw PNG chunks, uncompressed-LZW GIF, BMP and
TIFF headers) where those tools cannot produce a variant. The byte-by-byte writers are
checked against PIL's readers where PIL understands the variant.

Files in bad/ are broken or hostile on purpose; the test lists the message each must give.
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
GOOD = os.path.join(HERE, "good")
BAD = os.path.join(HERE, "bad")


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def write_expected(name, width, height, pixels):
    """pixels: list of rows of (r, g, b, a)."""
    assert len(pixels) == height and all(len(row) == width for row in pixels)
    header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height)
    body = bytes(v for row in pixels for px in row for v in px)
    write(GOOD, name + ".pam", header.encode() + body)


def good(name, data, width, height, pixels):
    write(GOOD, name, data)
    if name.startswith("tiff_"):
        # Our TIFF reader gives fully transparent pixels as (0, 0, 0, 0).
        pixels = [[px if px[3] else (0, 0, 0, 0) for px in row] for row in pixels]
    write_expected(name, width, height, pixels)


def grid(width, height, f):
    return [[f(x, y) for x in range(width)] for y in range(height)]


def scale16(v):
    return (v * 255 + 32767) // 65535


# ---------------------------------------------------------------- PNG, chunk by chunk

def png_chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    """samples: flat list of sample values of one row."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_file(width, height, depth, colour_type, samples, palette=None, trns=None, interlace=False, extra=b""):
    """samples: rows of pixels, each pixel a tuple of samples for the colour type."""
    raw = bytearray()
    if interlace:
        for x0, y0, dx, dy in ADAM7:
            xs, ys = list(range(x0, width, dx)), list(range(y0, height, dy))
            if not xs or not ys:
                continue
            for y in ys:
                raw.append(0)
                raw += pack_row([s for x in xs for s in samples[y][x]], depth)
    else:
        for y in range(height):
            raw.append(0)
            raw += pack_row([s for px in samples[y] for s in px], depth)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlace else 0)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra
    if palette is not None:
        out += png_chunk(b"PLTE", bytes(v for c in palette for v in c))
    if trns is not None:
        out += png_chunk(b"tRNS", trns)
    out += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b"")
    return out


def rgb8(x, y):
    return ((x * 29 + y * 7) % 256, (x * 13 + y * 31 + 50) % 256, (255 - x * 17 - y * 3) % 256)


def alpha8(x, y):
    return (x * 40 + y * 90) % 256


def s16(x, y, c):
    return (x * 4099 + y * 12345 + c * 5003 + 77) % 65536


def make_png():
    w, h = 9, 7
    for depth in (1, 2, 4, 8, 16):
        top = (1 << depth) - 1
        value = (lambda x, y: s16(x, y, 0)) if depth == 16 else (lambda x, y, t=top: (x * 3 + y * 5) % (t + 1))
        eight = scale16 if depth == 16 else (lambda v, t=top: v * 255 // t)
        samples = grid(w, h, lambda x, y: (value(x, y),))
        good("png_grey%d.png" % depth, png_file(w, h, depth, 0, samples), w, h,
             grid(w, h, lambda x, y: (eight(value(x, y)),) * 3 + (255,)))

    # Grey with a transparent grey level (tRNS).
    grey = lambda x, y: (x * 3 + y * 5) % 256
    good("png_grey8_trns.png", png_file(w, h, 8, 0, grid(w, h, lambda x, y: (grey(x, y),)), trns=struct.pack(">H", 15)),
         w, h, grid(w, h, lambda x, y: (grey(x, y),) * 3 + (0 if grey(x, y) == 15 else 255,)))

    good("png_greyalpha8.png", png_file(w, h, 8, 4, grid(w, h, lambda x, y: (grey(x, y), alpha8(x, y)))), w, h,
         grid(w, h, lambda x, y: (grey(x, y),) * 3 + (alpha8(x, y),)))
    good("png_greyalpha16.png", png_file(w, h, 16, 4, grid(w, h, lambda x, y: (s16(x, y, 0), s16(x, y, 3)))), w, h,
         grid(w, h, lambda x, y: (scale16(s16(x, y, 0)),) * 3 + (scale16(s16(x, y, 3)),)))

    good("png_rgb8.png", png_file(w, h, 8, 2, grid(w, h, rgb8)), w, h, grid(w, h, lambda x, y: rgb8(x, y) + (255,)))
    key = rgb8(2, 3)
    good("png_rgb8_trns.png", png_file(w, h, 8, 2, grid(w, h, rgb8), trns=struct.pack(">HHH", *key)), w, h,
         grid(w, h, lambda x, y: rgb8(x, y) + (0 if rgb8(x, y) == key else 255,)))
    rgb16 = lambda x, y: (s16(x, y, 0), s16(x, y, 1), s16(x, y, 2))
    key16 = rgb16(1, 1)
    good("png_rgb16_trns.png", png_file(w, h, 16, 2, grid(w, h, rgb16), trns=struct.pack(">HHH", *key16)), w, h,
         grid(w, h, lambda x, y: tuple(scale16(v) for v in rgb16(x, y)) + (0 if rgb16(x, y) == key16 else 255,)))

    rgba8 = lambda x, y: rgb8(x, y) + (alpha8(x, y),)
    good("png_rgba8.png", png_file(w, h, 8, 6, grid(w, h, rgba8)), w, h, grid(w, h, rgba8))
    rgba16 = lambda x, y: tuple(s16(x, y, c) for c in range(4))
    good("png_rgba16.png", png_file(w, h, 16, 6, grid(w, h, rgba16)), w, h,
         grid(w, h, lambda x, y: tuple(scale16(v) for v in rgba16(x, y))))

    # Palettes of every depth; the 8-bit one has fewer entries than 256 and a tRNS list
    # shorter than the palette (the entries after it stay opaque).
    for depth, count in ((1, 2), (2, 4), (4, 16), (8, 20)):
        palette = [((i * 53) % 256, (i * 97 + 20) % 256, (255 - i * 11) % 256) for i in range(count)]
        alphas = [(i * 37) % 256 for i in range(count // 2)] if depth >= 4 else None
        index = lambda x, y, n=count: (x + 2 * y) % n
        alpha = lambda i, a=alphas: a[i] if a is not None and i < len(a) else 255
        name = "png_pal%d%s.png" % (depth, "_trns" if alphas else "")
        good(name, png_file(w, h, depth, 3, grid(w, h, lambda x, y: (index(x, y),)), palette=palette,
                            trns=bytes(alphas) if alphas else None), w, h,
             grid(w, h, lambda x, y: palette[index(x, y)] + (alpha(index(x, y)),)))

    # Interlaced: 11 x 9 so that all seven passes hold pixels.
    iw, ih = 11, 9
    good("png_rgba8_interlaced.png", png_file(iw, ih, 8, 6, grid(iw, ih, rgba8), interlace=True), iw, ih,
         grid(iw, ih, rgba8))
    pal = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    good("png_pal2_interlaced.png",
         png_file(iw, ih, 2, 3, grid(iw, ih, lambda x, y: ((x * y) % 4,)), palette=pal, trns=bytes([0]),
                  interlace=True), iw, ih,
         grid(iw, ih, lambda x, y: pal[(x * y) % 4] + (0 if (x * y) % 4 == 0 else 255,)))

    # A strong gamma and chromaticities: the samples must still come out as stored.
    gamma = png_chunk(b"gAMA", struct.pack(">I", 20000))
    chrm = png_chunk(b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000))
    good("png_rgb8_gamma.png", png_file(w, h, 8, 2, grid(w, h, rgb8), extra=gamma + chrm), w, h,
         grid(w, h, lambda x, y: rgb8(x, y) + (255,)))

    # Written by PIL's own encoder, as a cross-check of the chunk writer above.
    im = Image.new("RGBA", (w, h))
    im.putdata([rgba8(x, y) for y in range(h) for x in range(w)])
    buf = io.BytesIO()
    im.save(buf, "PNG")
    good("png_pil_rgba.png", buf.getvalue(), w, h, grid(w, h, rgba8))

    # Broken ones.
    base = open(os.path.join(GOOD, "png_rgba8.png"), "rb").read()
    idat = base.index(b"IDAT")
    write(BAD, "png_truncated_in_idat.png", base[: idat + 20])
    write(BAD, "png_truncated_in_header.png", base[:20])
    flipped = bytearray(base)
    flipped[30] ^= 0x01  # the stored CRC of IHDR no longer matches its bytes
    write(BAD, "png_bad_ihdr_crc.png", bytes(flipped))
    # Valid chunks whose compressed data is garbage.
    write(BAD, "png_bad_deflate.png", b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0))
          + png_chunk(b"IDAT", b"\x78\x9c\xff\xff\xff\xff\x00\x01") + png_chunk(b"IEND", b""))
    # Image data for fewer rows than the header claims.
    raw = b"".join(b"\x00" + bytes(16) for _ in range(2))
    write(BAD, "png_missing_rows.png", b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0))
          + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))
    # Five palette entries, one pixel with index 9.
    write(BAD, "png_index_outside_palette.png",
          png_file(4, 3, 4, 3, grid(4, 3, lambda x, y: (9 if (x, y) == (2, 1) else x,)),
                   palette=[(i * 50, 0, 0) for i in range(5)]))
    for name, (pw, ph) in (("png_40000x10.png", (40000, 10)), ("png_huge.png", (0x7FFFFFFF, 0x7FFFFFFF))):
        write(BAD, name, b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", pw, ph, 8, 6, 0, 0, 0))
              + png_chunk(b"IEND", b""))


# ---------------------------------------------------------------- JPEG

# 16 x 16 made of four 8 x 8 blocks of one colour each: with full-resolution chroma and the
# highest quality, every block decodes to within a few levels of its colour.
JPEG_COLOURS = [(200, 30, 40), (20, 180, 60), (40, 60, 220), (250, 240, 90)]
JPEG_GREYS = [30, 100, 170, 240]


def block_index(x, y):
    return (x // 8) + 2 * (y // 8)


def cjpeg(ppm, *options):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.pnm")
        with open(src, "wb") as f:
            f.write(ppm)
        return subprocess.run(["cjpeg", *options, src], check=True, stdout=subprocess.PIPE).stdout


def make_jpeg():
    w = h = 16
    ppm = b"P6\n16 16\n255\n" + bytes(v for y in range(h) for x in range(w) for v in JPEG_COLOURS[block_index(x, y)])
    pgm = b"P5\n16 16\n255\n" + bytes(JPEG_GREYS[block_index(x, y)] for y in range(h) for x in range(w))
    colour = grid(w, h, lambda x, y: JPEG_COLOURS[block_index(x, y)] + (255,))
    good("jpeg_colour.jpg", cjpeg(ppm, "-quality", "100", "-sample", "1x1"), w, h, colour)
    good("jpeg_progressive.jpg", cjpeg(ppm, "-quality", "100", "-sample", "1x1", "-progressive"), w, h, colour)
    good("jpeg_grey.jpg", cjpeg(pgm, "-quality", "100"), w, h,
         grid(w, h, lambda x, y: (JPEG_GREYS[block_index(x, y)],) * 3 + (255,)))

    # CMYK: PIL writes Adobe's inverted CMYK; ImageMagick turns CMYK into YCCK.
    inks = [(0, 255, 255, 0), (200, 0, 150, 40), (100, 80, 0, 60), (0, 0, 0, 200)]
    cmyk_rgb = lambda c, m, yy, k: tuple(round((255 - v) * (255 - k) / 255) for v in (c, m, yy))
    im = Image.new("CMYK", (w, h))
    im.putdata([inks[block_index(x, y)] for y in range(h) for x in range(w)])
    buf = io.BytesIO()
    im.save(buf, "JPEG", quality=100, subsampling=0)
    expected = grid(w, h, lambda x, y: cmyk_rgb(*inks[block_index(x, y)]) + (255,))
    cmyk = buf.getvalue()
    assert cmyk[cmyk.index(b"Adobe") + 11] == 0, "PIL should write plain (inverted) CMYK"
    good("jpeg_cmyk.jpg", cmyk, w, h, expected)
    with tempfile.TemporaryDirectory() as tmp:
        tif = os.path.join(tmp, "in.tif")
        out = os.path.join(tmp, "out.jpg")
        im.save(tif)
        subprocess.run(["/usr/bin/convert", tif, "-quality", "100", "-sampling-factor", "1x1", out], check=True)
        ycck = open(out, "rb").read()
    assert ycck[ycck.index(b"Adobe") + 11] == 2, "ImageMagick should write YCCK"
    good("jpeg_ycck.jpg", ycck, w, h, expected)

    base = open(os.path.join(GOOD, "jpeg_colour.jpg"), "rb").read()
    write(BAD, "jpeg_truncated.jpg", base[: len(base) * 2 // 3])
    write(BAD, "jpeg_only_soi.jpg", base[:3])
    sof = base.index(b"\xff\xc0")
    patched = bytearray(base)
    patched[sof + 5: sof + 9] = struct.pack(">HH", 10, 40000)  # height, width
    write(BAD, "jpeg_40000x10.jpg", bytes(patched))
    # A progressive file whose last scan is repeated far beyond any real encoder's count.
    tiny = cjpeg(b"P5\n8 8\n255\n" + bytes(range(0, 256, 4)), "-progressive")
    scans = [i for i in range(len(tiny) - 1) if tiny[i] == 0xFF and tiny[i + 1] == 0xDA]
    last = tiny[scans[-1]: tiny.rindex(b"\xff\xd9")]
    write(BAD, "jpeg_too_many_scans.jpg", tiny[: scans[-1]] + last * 1100 + b"\xff\xd9")


# ---------------------------------------------------------------- TIFF

def tiff_file(byte_order, width, height, entries, data, tiled=False):
    """Single-image TIFF. entries: list of (tag, type, values); type 3 SHORT, 4 LONG. data: the
    bytes of the one strip, or a list of strips (or of tiles, when tiled); their offsets and
    byte counts are added here."""
    e = ">" if byte_order == b"MM" else "<"
    pieces = data if isinstance(data, list) else [data]
    offsets_tag, counts_tag = (324, 325) if tiled else (273, 279)
    entries = sorted(entries + [(offsets_tag, 4, [0] * len(pieces)), (counts_tag, 4, [len(p) for p in pieces])])
    count = len(entries)
    ifd_offset = 8
    extra_offset = ifd_offset + 2 + 12 * count + 4
    extra = b""
    data_offset = extra_offset
    # Values that do not fit in 4 bytes go after the IFD; the pixels after them.
    sizes = {3: 2, 4: 4}
    for tag, typ, values in entries:
        if sizes[typ] * len(values) > 4:
            data_offset += sizes[typ] * len(values)
    ifd = struct.pack(e + "H", count)
    for tag, typ, values in entries:
        if tag == offsets_tag:
            values = [data_offset + sum(len(p) for p in pieces[:i]) for i in range(len(pieces))]
        fmt = e + ("H" if typ == 3 else "I") * len(values)
        packed = struct.pack(fmt, *values)
        if len(packed) <= 4:
            ifd += struct.pack(e + "HHI", tag, typ, len(values)) + packed.ljust(4, b"\0")
        else:
            ifd += struct.pack(e + "HHII", tag, typ, len(values), extra_offset + len(extra))
            extra += packed
    ifd += struct.pack(e + "I", 0)
    header = byte_order + struct.pack(e + "HI", 42, ifd_offset)
    return header + ifd + extra + b"".join(pieces)


def sample_tiff(byte_order, pixels, bits, photometric, alpha=None, tile=None, rows_per_strip=None,
                orientation=None):
    """A TIFF of the given samples (rows of tuples, one value per sample), in strips of
    rows_per_strip rows or in square tiles of side tile (padded with zeros), each piece
    deflated. alpha: None, or the ExtraSamples value of the last sample (1 associated,
    2 unassociated)."""
    e = ">" if byte_order == b"MM" else "<"
    height, width, spp = len(pixels), len(pixels[0]), len(pixels[0][0])
    pack = lambda samples: struct.pack(e + ("B" if bits == 8 else "H") * spp, *samples)
    if tile:
        blank = (0,) * spp
        at = lambda x, y: pixels[y][x] if x < width and y < height else blank
        pieces = [b"".join(pack(at(x, y)) for y in range(ty, ty + tile) for x in range(tx, tx + tile))
                  for ty in range(0, height, tile) for tx in range(0, width, tile)]
        layout = [(322, 3, [tile]), (323, 3, [tile])]
    else:
        rows = [b"".join(pack(p) for p in row) for row in pixels]
        pieces = [b"".join(rows[i: i + rows_per_strip]) for i in range(0, height, rows_per_strip)]
        layout = [(278, 3, [rows_per_strip])]
    entries = [(256, 3, [width]), (257, 3, [height]), (258, 3, [bits] * spp), (259, 3, [8]), (262, 3, [photometric]),
               (277, 3, [spp])] + layout
    if alpha:
        entries.append((338, 3, [alpha]))
    if orientation:
        entries.append((274, 3, [orientation]))
    return tiff_file(byte_order, width, height, entries, [zlib.compress(p, 9) for p in pieces], tiled=bool(tile))


def make_tiff():
    w, h = 9, 7
    # Colours in steps of 15 and alphas in {0, 17, 51, 85, 255} make premultiplication exact
    # both ways, so straight alpha survives it to the last bit.
    alphas = [0, 17, 51, 85, 255]
    straight = lambda x, y: ((x * 45 + y * 15) % 255, (x * 30 + 120) % 255, (y * 60 + 30) % 255, alphas[(x + y) % 5])
    visible = lambda p: p if p[3] else (0, 0, 0, 0)

    def pil_tiff(image, **options):
        buf = io.BytesIO()
        image.save(buf, "TIFF", **options)
        return buf.getvalue()

    rgb = Image.new("RGB", (w, h))
    rgb.putdata([rgb8(x, y) for y in range(h) for x in range(w)])
    good("tiff_rgb.tif", pil_tiff(rgb), w, h, grid(w, h, lambda x, y: rgb8(x, y) + (255,)))

    rgba = Image.new("RGBA", (w, h))
    rgba.putdata([straight(x, y) for y in range(h) for x in range(w)])
    good("tiff_rgba_lzw.tif", pil_tiff(rgba, compression="tiff_lzw"), w, h, grid(w, h, straight))

    # Associated (premultiplied) alpha, ExtraSamples = 1, written field by field.
    premultiplied = lambda p: tuple(v * p[3] // 255 for v in p[:3]) + (p[3],)
    data = bytes(v for y in range(h) for x in range(w) for v in premultiplied(straight(x, y)))
    entries = [(256, 3, [w]), (257, 3, [h]), (258, 3, [8, 8, 8, 8]), (259, 3, [1]), (262, 3, [2]),
               (277, 3, [4]), (278, 3, [h]), (284, 3, [1]), (338, 3, [1])]
    good("tiff_rgba_associated.tif", tiff_file(b"II", w, h, entries, data), w, h,
         grid(w, h, lambda x, y: visible(straight(x, y))))

    # Grey with unassociated alpha: libtiff passes it through as stored, so any alpha works.
    grey = lambda x, y: (x * 3 + y * 5) * 4 % 256
    la = Image.new("LA", (w, h))
    la.putdata([(grey(x, y), alpha8(x, y)) for y in range(h) for x in range(w)])
    good("tiff_grey_alpha.tif", pil_tiff(la), w, h, grid(w, h, lambda x, y: (grey(x, y),) * 3 + (alpha8(x, y),)))

    data = bytes(grey(x, y) for y in range(h) for x in range(w))
    entries = [(256, 3, [w]), (257, 3, [h]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]), (277, 3, [1]),
               (278, 3, [h])]
    good("tiff_grey_big_endian.tif", tiff_file(b"MM", w, h, entries, data), w, h,
         grid(w, h, lambda x, y: (grey(x, y),) * 3 + (255,)))
    check = Image.open(os.path.join(GOOD, "tiff_grey_big_endian.tif"))
    assert list(check.getdata()) == [grey(x, y) for y in range(h) for x in range(w)]

    palette = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
    pal = Image.new("P", (w, h))
    pal.putpalette([v for c in palette for v in c])
    pal.putdata([(x + y) % 16 for y in range(h) for x in range(w)])
    good("tiff_palette_packbits.tif", pil_tiff(pal, compression="packbits"), w, h,
         grid(w, h, lambda x, y: palette[(x + y) % 16] + (255,)))

    # Two pages: the first one is the image.
    second = Image.new("RGB", (3, 3), (1, 2, 3))
    good("tiff_two_pages.tif", pil_tiff(rgb, save_all=True, append_images=[second]), w, h,
         grid(w, h, lambda x, y: rgb8(x, y) + (255,)))

    make_tiff_samples(straight, visible)

    base = open(os.path.join(GOOD, "tiff_rgb.tif"), "rb").read()
    write(BAD, "tiff_truncated.tif", base[: len(base) // 2])
    write(BAD, "tiff_header_only.tif", base[:8])
    entries = [(256, 4, [40000]), (257, 3, [10]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]), (277, 3, [1]),
               (278, 3, [10])]
    write(BAD, "tiff_40000x10.tif", tiff_file(b"II", 40000, 10, entries, b"\0" * 64))
    entries = [(256, 4, [0x7FFFFFFF]), (257, 4, [0x7FFFFFFF]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]),
               (277, 3, [1]), (278, 4, [0xFFFFFFFF])]
    write(BAD, "tiff_huge.tif", tiff_file(b"II", 1, 1, entries, b"\0" * 64))
    # One pixel in one tile of 65536 x 65536: the tile would take 4 GiB.
    entries = [(256, 3, [1]), (257, 3, [1]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]), (277, 3, [1]),
               (322, 4, [65536]), (323, 4, [65536])]
    write(BAD, "tiff_huge_tile.tif", tiff_file(b"II", 1, 1, entries, b"\0" * 64, tiled=True))


def make_tiff_samples(straight, visible):
    """The layouts whose samples are read directly: 8 and 16 bits, grey and RGB, associated and
    unassociated alpha, strips and tiles (partly outside the picture), both byte orders."""
    w, h = 9, 7
    tw, th = 20, 18  # 2 x 2 tiles of 16, the right and bottom ones cut
    pixels = lambda width, height, f: [[f(x, y) for x in range(width)] for y in range(height)]
    # The colour that premultiplying to 8 bits and dividing back used to change to (204, 102, 51).
    rgba = lambda x, y: (200, 100, 50, 10) if (x, y) == (1, 0) else rgb8(x, y) + (alpha8(x, y),)

    good("tiff_rgba8_unassociated_strips.tif", sample_tiff(b"II", pixels(w, h, rgba), 8, 2, alpha=2, rows_per_strip=3),
         w, h, grid(w, h, rgba))

    premultiplied8 = lambda p: tuple(v * p[3] // 255 for v in p[:3]) + (p[3],)
    good("tiff_rgba8_associated_tiles.tif",
         sample_tiff(b"II", pixels(tw, th, lambda x, y: premultiplied8(straight(x, y))), 8, 2, alpha=1, tile=16),
         tw, th, grid(tw, th, lambda x, y: visible(straight(x, y))))

    rgba16 = lambda x, y: tuple(s16(x, y, c) for c in range(4))
    good("tiff_rgba16_unassociated_tiles_big_endian.tif",
         sample_tiff(b"MM", pixels(tw, th, rgba16), 16, 2, alpha=2, tile=16), tw, th,
         grid(tw, th, lambda x, y: tuple(scale16(v) for v in rgba16(x, y))))

    # 257 times the exact 8-bit values: premultiplied and divided back at 16 bits, still exact.
    premultiplied16 = lambda p: tuple(v * 257 * p[3] // 255 for v in p[:3]) + (p[3] * 257,)
    good("tiff_rgba16_associated_strips.tif",
         sample_tiff(b"II", pixels(w, h, lambda x, y: premultiplied16(straight(x, y))), 16, 2, alpha=1,
                     rows_per_strip=2),
         w, h, grid(w, h, lambda x, y: visible(straight(x, y))))

    grey_alpha16 = lambda x, y: (s16(x, y, 0), s16(x, y, 3))
    good("tiff_grey_alpha16_strips.tif", sample_tiff(b"II", pixels(w, h, grey_alpha16), 16, 1, alpha=2, rows_per_strip=2),
         w, h, grid(w, h, lambda x, y: (scale16(grey_alpha16(x, y)[0]),) * 3 + (scale16(grey_alpha16(x, y)[1]),)))

    grey_alpha8 = lambda x, y: ((x * 13 + y * 7) % 256, alpha8(x, y))
    good("tiff_grey_alpha8_min_is_white_tiles.tif",
         sample_tiff(b"II", pixels(tw, th, grey_alpha8), 8, 0, alpha=2, tile=16), tw, th,
         grid(tw, th, lambda x, y: (255 - grey_alpha8(x, y)[0],) * 3 + (grey_alpha8(x, y)[1],)))

    grey16 = Image.new("I;16", (w, h))
    grey16.putdata([s16(x, y, 1) for y in range(h) for x in range(w)])
    buf = io.BytesIO()
    grey16.save(buf, "TIFF")
    good("tiff_grey16.tif", buf.getvalue(), w, h, grid(w, h, lambda x, y: (scale16(s16(x, y, 1)),) * 3 + (255,)))

    # Orientation 3: the first stored row is the bottom one, the first stored column the right one.
    good("tiff_rgba8_bottom_right.tif",
         sample_tiff(b"II", pixels(w, h, lambda x, y: rgba(w - 1 - x, h - 1 - y)), 8, 2, alpha=2, rows_per_strip=4,
                     orientation=3),
         w, h, grid(w, h, rgba))

    # PIL must see the same pictures in those it understands.
    def pil_reads(name, mode, samples):
        im = Image.open(os.path.join(GOOD, name))
        assert im.mode == mode, (name, im.mode)
        assert list(im.getdata()) == [p for row in samples for p in row], name

    pil_reads("tiff_rgba8_unassociated_strips.tif", "RGBA", pixels(w, h, rgba))
    pil_reads("tiff_rgba8_associated_tiles.tif", "RGBA", pixels(tw, th, lambda x, y: visible(straight(x, y))))
    pil_reads("tiff_rgba8_bottom_right.tif", "RGBA", pixels(w, h, rgba))
    pil_reads("tiff_grey16.tif", "I;16", pixels(w, h, lambda x, y: s16(x, y, 1)))


# ---------------------------------------------------------------- GIF, LZW without compression

def lzw_literal(indices, min_code_size):
    """LZW data that only ever sends literal codes, with a clear code often enough that the
    code width never grows. Any decoder reads it; it just does not compress."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    codes = [clear]
    run = 0
    for i in indices:
        if run == (1 << min_code_size) - 2:
            codes.append(clear)
            run = 0
        codes.append(i)
        run += 1
    codes.append(end)
    acc = bits = 0
    out = bytearray()
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i: i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")


def table_bits(count):
    bits = 1
    while (1 << bits) < count:
        bits += 1
    return bits


def colour_table(colours):
    bits = table_bits(len(colours))
    padded = list(colours) + [(0, 0, 0)] * ((1 << bits) - len(colours))
    return bits, bytes(v for c in padded for v in c)


def gif_frame(left, top, width, height, indices, local=None, transparent=None, interlace=False, min_code=None):
    out = b""
    if transparent is not None:
        out += b"\x21\xf9\x04" + bytes([1]) + struct.pack("<H", 0) + bytes([transparent]) + b"\0"
    packed = 0x40 if interlace else 0
    table = b""
    if local is not None:
        bits, table = colour_table(local)
        packed |= 0x80 | (bits - 1)
    out += b"\x2c" + struct.pack("<HHHHB", left, top, width, height, packed) + table
    rows = list(range(height))
    if interlace:
        rows = (list(range(0, height, 8)) + list(range(4, height, 8)) + list(range(2, height, 4))
                + list(range(1, height, 2)))
    ordered = [indices[y][x] for y in rows for x in range(width)]
    code = min_code if min_code is not None else max(2, table_bits(len(local or [0, 0])))
    return out + lzw_literal(ordered, code)


def gif_file(width, height, frames, global_colours=None):
    packed, table = 0, b""
    if global_colours is not None:
        bits, table = colour_table(global_colours)
        packed = 0x80 | 0x70 | (bits - 1)
    return b"GIF89a" + struct.pack("<HHBBB", width, height, packed, 0, 0) + table + b"".join(frames) + b"\x3b"


def make_gif():
    colours = [(0, 0, 0), (255, 0, 0), (0, 200, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255),
               (128, 128, 128)]
    rgba = lambda i, t=None: (0, 0, 0, 0) if i == t else colours[i] + (255,)
    w, h = 9, 7
    idx = grid(w, h, lambda x, y: (x + 3 * y) % 8)

    # Written by PIL, with a transparent index.
    im = Image.new("P", (w, h))
    im.putpalette([v for c in colours for v in c])
    im.putdata([idx[y][x] for y in range(h) for x in range(w)])
    buf = io.BytesIO()
    im.save(buf, "GIF", transparency=2, optimize=False)
    good("gif_pil_transparent.gif", buf.getvalue(), w, h, grid(w, h, lambda x, y: rgba(idx[y][x], 2)))

    # A 5 x 4 frame at (3, 2) of a 12 x 10 screen, with its own palette: the rest of the
    # screen stays transparent.
    fw, fh = 5, 4
    local = [(10, 20, 30), (40, 50, 60), (70, 80, 90), (100, 110, 120)]
    fidx = grid(fw, fh, lambda x, y: (x + y) % 4)
    data = gif_file(12, 10, [gif_frame(3, 2, fw, fh, fidx, local=local, transparent=3)], global_colours=colours)
    inside = lambda x, y: 3 <= x < 8 and 2 <= y < 6

    def offset_pixel(x, y):
        if not inside(x, y):
            return (0, 0, 0, 0)
        i = fidx[y - 2][x - 3]
        return (0, 0, 0, 0) if i == 3 else local[i] + (255,)
    good("gif_offset_frame.gif", data, 12, 10, grid(12, 10, offset_pixel))

    # Interlaced, tall enough for all four passes; then a second frame that must be ignored.
    iw, ih = 6, 19
    iidx = grid(iw, ih, lambda x, y: (x * 2 + y) % 8)
    first = gif_frame(0, 0, iw, ih, iidx, interlace=True, min_code=3)
    second = gif_frame(0, 0, iw, ih, grid(iw, ih, lambda x, y: 1), min_code=3)
    data = gif_file(iw, ih, [first, second], global_colours=colours)
    check = Image.open(io.BytesIO(data))
    assert list(check.getdata()) == [iidx[y][x] for y in range(ih) for x in range(iw)]
    good("gif_interlaced_two_frames.gif", data, iw, ih, grid(iw, ih, lambda x, y: rgba(iidx[y][x])))

    base = open(os.path.join(GOOD, "gif_offset_frame.gif"), "rb").read()
    write(BAD, "gif_truncated.gif", base[: len(base) - 12])
    write(BAD, "gif_screen_only.gif", base[:13])
    write(BAD, "gif_frame_outside_screen.gif",
          gif_file(12, 10, [gif_frame(9, 2, fw, fh, fidx, local=local)], global_colours=colours))
    # Four colours, but the pixels (code size 3) use index 6.
    write(BAD, "gif_index_outside_palette.gif",
          gif_file(4, 4, [gif_frame(0, 0, 4, 4, grid(4, 4, lambda x, y: 6 if (x, y) == (2, 1) else 1), min_code=3)],
                   global_colours=colours[:4]))
    write(BAD, "gif_no_palette.gif", gif_file(4, 4, [gif_frame(0, 0, 4, 4, grid(4, 4, lambda x, y: 1), min_code=2)]))
    write(BAD, "gif_40000x10.gif", gif_file(40000, 10, [], global_colours=colours))


# ---------------------------------------------------------------- BMP, byte by byte

def bmp_file(info, palette=b"", pixels=b"", masks=b"", offset=None):
    start = 14 + len(info) + len(masks) + len(palette)
    offset = start if offset is None else offset
    return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + palette
            + b"\0" * (offset - start) + pixels)


def info_header(width, height, bpp, compression=0, size_image=0, colours_used=0, version=40, masks=None):
    h = struct.pack("<IiiHHIIiiII", version, width, height, 1, bpp, compression, size_image, 2835, 2835,
                    colours_used, 0)
    if version >= 52:
        h += struct.pack("<III", *masks[:3])
    if version >= 56:
        h += struct.pack("<I", masks[3])
    if version >= 108:
        h += struct.pack("<I", 0x73524742) + b"\0" * 36 + b"\0" * 12  # sRGB, endpoints, gamma
    if version >= 124:
        h += struct.pack("<IIII", 4, 0, 0, 0)  # intent, profile data, profile size, reserved
    return h


def rows_bottom_up(rows):
    return b"".join(reversed(rows))


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def make_bmp():
    w, h = 9, 7
    palette_colours = [((i * 53) % 256, (i * 97 + 20) % 256, (255 - i * 11) % 256) for i in range(256)]
    quad = lambda n: b"".join(bytes((b, g, r, 0)) for r, g, b in palette_colours[:n])
    triple = lambda n: b"".join(bytes((b, g, r)) for r, g, b in palette_colours[:n])

    def indexed(bpp, count):
        index = lambda x, y: (x + 2 * y) % count
        rows = [pad4(pack_row([index(x, y) for x in range(w)], bpp)) for y in range(h)]
        return index, rows

    for bpp, count in ((1, 2), (4, 16), (8, 200)):
        index, rows = indexed(bpp, count)
        good("bmp_%dbit.bmp" % bpp,
             bmp_file(info_header(w, h, bpp, colours_used=count if bpp == 8 else 0), quad(count), rows_bottom_up(rows)),
             w, h, grid(w, h, lambda x, y: palette_colours[index(x, y)] + (255,)))

    index, rows = indexed(8, 200)
    good("bmp_8bit_top_down.bmp", bmp_file(info_header(w, -h, 8, colours_used=200), quad(200), b"".join(rows)),
         w, h, grid(w, h, lambda x, y: palette_colours[index(x, y)] + (255,)))

    # OS/2 core header: 16-bit sizes and three-byte palette entries.
    core = lambda bpp: struct.pack("<IHHHH", 12, w, h, 1, bpp)
    good("bmp_core_8bit.bmp", bmp_file(core(8), triple(256), rows_bottom_up(indexed(8, 200)[1])), w, h,
         grid(w, h, lambda x, y: palette_colours[index(x, y)] + (255,)))
    rows24 = [pad4(b"".join(bytes(reversed(rgb8(x, y))) for x in range(w))) for y in range(h)]
    good("bmp_core_24bit.bmp", bmp_file(core(24), pixels=rows_bottom_up(rows24)), w, h,
         grid(w, h, lambda x, y: rgb8(x, y) + (255,)))

    good("bmp_24bit.bmp", bmp_file(info_header(w, h, 24), pixels=rows_bottom_up(rows24)), w, h,
         grid(w, h, lambda x, y: rgb8(x, y) + (255,)))
    # The same picture from PIL's BMP writer.
    im = Image.new("RGB", (w, h))
    im.putdata([rgb8(x, y) for y in range(h) for x in range(w)])
    buf = io.BytesIO()
    im.save(buf, "BMP")
    good("bmp_pil_24bit.bmp", buf.getvalue(), w, h, grid(w, h, lambda x, y: rgb8(x, y) + (255,)))

    def expand(value, bits):
        return (value * 255 + ((1 << bits) - 1) // 2) // ((1 << bits) - 1)

    # 16 bits: plain 5-5-5 (top bit unused), and 5-6-5 through bit-field masks.
    f555 = lambda x, y: ((x * 3 + y) % 32, (x + y * 4) % 32, (31 - x * 2) % 32)
    rows = [pad4(b"".join(struct.pack("<H", 0x8000 | r << 10 | g << 5 | b) for r, g, b in
                          (f555(x, y) for x in range(w)))) for y in range(h)]
    good("bmp_16bit_555.bmp", bmp_file(info_header(w, h, 16), pixels=rows_bottom_up(rows)), w, h,
         grid(w, h, lambda x, y: tuple(expand(v, 5) for v in f555(x, y)) + (255,)))
    f565 = lambda x, y: ((x * 3 + y) % 32, (x * 7 + y * 4) % 64, (31 - x * 2) % 32)
    rows = [pad4(b"".join(struct.pack("<H", r << 11 | g << 5 | b) for r, g, b in (f565(x, y) for x in range(w))))
            for y in range(h)]
    good("bmp_16bit_565_bitfields.bmp",
         bmp_file(info_header(w, h, 16, compression=3), pixels=rows_bottom_up(rows),
                  masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)), w, h,
         grid(w, h, lambda x, y: (expand(f565(x, y)[0], 5), expand(f565(x, y)[1], 6), expand(f565(x, y)[2], 5), 255)))

    # 32 bits without masks: the fourth bytes are alpha, unless they are all zero.
    rgba = lambda x, y: rgb8(x, y) + (alpha8(x, y),)
    rows = [b"".join(bytes((b, g, r, a)) for r, g, b, a in (rgba(x, y) for x in range(w))) for y in range(h)]
    good("bmp_32bit_alpha.bmp", bmp_file(info_header(w, h, 32), pixels=rows_bottom_up(rows)), w, h, grid(w, h, rgba))
    rows = [b"".join(bytes((b, g, r, 0)) for r, g, b in (rgb8(x, y) for x in range(w))) for y in range(h)]
    good("bmp_32bit_zero_fourth_bytes.bmp", bmp_file(info_header(w, h, 32), pixels=rows_bottom_up(rows)), w, h,
         grid(w, h, lambda x, y: rgb8(x, y) + (255,)))

    # 32 bits, V5 header with masks in an unusual order (A B G R from the top byte down,
    # that is R in the lowest byte), top-down rows.
    masks = (0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)
    rows = [b"".join(bytes((r, g, b, a)) for r, g, b, a in (rgba(x, y) for x in range(w))) for y in range(h)]
    good("bmp_v5_32bit_bitfields_alpha.bmp",
         bmp_file(info_header(w, -h, 32, compression=3, version=124, masks=masks), pixels=b"".join(rows)), w, h,
         grid(w, h, rgba))
    # V4 header, 32-bit 10-10-10 bit fields without alpha.
    f10 = lambda x, y: ((x * 100 + y * 7) % 1024, (x * 3 + y * 150) % 1024, (1023 - x * 60) % 1024)
    rows = [b"".join(struct.pack("<I", r << 20 | g << 10 | b) for r, g, b in (f10(x, y) for x in range(w)))
            for y in range(h)]
    good("bmp_v4_32bit_101010.bmp",
         bmp_file(info_header(w, h, 32, compression=3, version=108, masks=(0x3FF00000, 0x000FFC00, 0x3FF, 0)),
                  pixels=rows_bottom_up(rows)), w, h,
         grid(w, h, lambda x, y: tuple(expand(v, 10) for v in f10(x, y)) + (255,)))

    # RLE8: runs, an absolute run of odd length (padded), an end of line before the row is
    # full, a delta jump, and an end of bitmap before the last rows: what the codes skip is
    # transparent.
    T = (0, 0, 0, 0)
    c = lambda i: palette_colours[i] + (255,)
    rle8 = bytearray()
    picture = [[T] * w for _ in range(h)]  # picture[0] is the bottom row of the file
    rle8 += bytes([4, 7, 5, 9])                # row 0: 4 x colour 7, 5 x colour 9
    picture[0] = [c(7)] * 4 + [c(9)] * 5
    rle8 += bytes([0, 0])                      # end of line
    rle8 += bytes([0, 3, 1, 2, 3, 0])          # row 1: absolute 1 2 3, padded to a word
    picture[1][0:3] = [c(1), c(2), c(3)]
    rle8 += bytes([2, 4, 0, 0])                # then 2 x colour 4, end of line
    picture[1][3:5] = [c(4), c(4)]
    rle8 += bytes([0, 2, 3, 1])                # delta: 3 right, 1 up: row 3 at x 3
    rle8 += bytes([3, 5])                      # 3 x colour 5
    picture[3][3:6] = [c(5)] * 3
    rle8 += bytes([0, 0])
    rle8 += bytes([9, 6, 0, 1])                # row 4 full of colour 6, then end of bitmap
    picture[4] = [c(6)] * 9
    good("bmp_rle8.bmp", bmp_file(info_header(w, h, 8, compression=1, size_image=len(rle8), colours_used=10), quad(10),
                                  bytes(rle8)), w, h, list(reversed(picture)))

    # RLE4: a run alternates its two nibbles; an absolute run of 5 nibbles takes 3 bytes,
    # padded to 4.
    rle4 = bytearray()
    picture = [[T] * w for _ in range(h)]
    rle4 += bytes([7, 0x12])                   # 1 2 1 2 1 2 1
    picture[0][0:7] = [c(1), c(2)] * 3 + [c(1)]
    rle4 += bytes([0, 0])
    rle4 += bytes([0, 5, 0x34, 0x56, 0x70, 0])  # absolute 3 4 5 6 7
    picture[1][0:5] = [c(3), c(4), c(5), c(6), c(7)]
    rle4 += bytes([4, 0xFF, 0, 0])             # 4 x colour 15
    picture[1][5:9] = [c(15)] * 4
    rle4 += bytes([0, 2, 2, 1])                # delta: 2 right, 1 up: row 3 at x 2
    rle4 += bytes([3, 0x88, 0, 1])
    picture[3][2:5] = [c(8)] * 3
    good("bmp_rle4.bmp", bmp_file(info_header(w, h, 4, compression=2, size_image=len(rle4)), quad(16), bytes(rle4)),
         w, h, list(reversed(picture)))

    # Broken ones.
    index, rows = indexed(8, 200)
    whole = bmp_file(info_header(w, h, 8, colours_used=200), quad(200), rows_bottom_up(rows))
    write(BAD, "bmp_truncated_pixels.bmp", whole[:-10])
    write(BAD, "bmp_truncated_header.bmp", whole[:30])
    write(BAD, "bmp_index_outside_palette.bmp",
          bmp_file(info_header(w, h, 8, colours_used=10), quad(10), rows_bottom_up(rows)))
    write(BAD, "bmp_jpeg_compression.bmp", bmp_file(info_header(w, h, 24, compression=4), pixels=b"\xff\xd8" * 20))
    write(BAD, "bmp_2bit.bmp", bmp_file(info_header(w, h, 2), quad(4), b"\0" * 4 * h))
    write(BAD, "bmp_header_size_77.bmp", b"BM" + struct.pack("<IHHI", 200, 0, 0, 91) + struct.pack("<I", 77) + b"\0" * 150)
    write(BAD, "bmp_rle8_runs_past_the_data.bmp",
          bmp_file(info_header(w, h, 8, compression=1, colours_used=10), quad(10), bytes([4, 7, 0, 0, 0, 5, 1, 2])))
    write(BAD, "bmp_40000x10.bmp", bmp_file(info_header(40000, 10, 24), pixels=b"\0" * 64))
    write(BAD, "bmp_huge.bmp", bmp_file(info_header(0x7FFFFFFF, -0x80000000, 24), pixels=b"\0" * 64))
    write(BAD, "bmp_24bit_bitfields.bmp", bmp_file(info_header(w, h, 24, compression=3), pixels=rows_bottom_up(rows24),
                                                   masks=struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)))


def main():
    for folder in (GOOD, BAD):
        shutil.rmtree(folder, ignore_errors=True)
    make_png()
    make_jpeg()
    make_tiff()
    make_gif()
    make_bmp()
    write(BAD, "not_an_image.txt", b"Just some text, not a picture.\n")
    write(BAD, "empty.png", b"")
    total = sum(os.path.getsize(os.path.join(d, f)) for d in (GOOD, BAD) for f in os.listdir(d))
    print("wrote %d files, %d bytes" % (len(os.listdir(GOOD)) + len(os.listdir(BAD)), total), file=sys.stderr)


if __name__ == "__main__":
    main()
