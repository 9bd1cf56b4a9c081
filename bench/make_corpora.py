#!/usr/bin/python3
"""Writes the three deterministic image sets that bench/compare_peers.sh times.

  icons  1000 icons of 16 x 16 with transparent corners
  mixed  2000 images of 16 to 128 pixels a side, partly transparent
  large   200 opaque images of 200 to 400 pixels a side
  mixed-icons  800 icons of 16 to 64 pixels: flat glyphs, smoothed shapes and small pictures
  icons-16-512 798 square icons of 16 to 512 pixels, small ones far more common; only made
               when named, since only the packing comparison uses it

Usage: make_corpora.py OUTPUT_FOLDER [SET...]
  (makes OUTPUT_FOLDER/icons, /mixed, /large and /mixed-icons, or only the sets named)
The same folder name always gets the same bytes: every random choice comes from a seeded
generator, never from the clock or the library's own noise.
"""

import os
import random
import sys

from PIL import Image, ImageDraw


def random_colour(rng, alpha=255):
    return (rng.randrange(256), rng.randrange(256), rng.randrange(256), alpha)


def gradient(rng, width, height):
    """A smooth RGB picture: each channel a gradient at its own angle, plus faint noise,
    which compresses like artwork rather than like pure noise or flat colour."""
    channels = []
    for _ in range(3):
        band = Image.linear_gradient("L").rotate(rng.randrange(360), resample=Image.BILINEAR, expand=False)
        channels.append(band.resize((width, height), Image.BILINEAR))
    picture = Image.merge("RGB", channels)
    noise = Image.frombytes("L", (width, height), rng.randbytes(width * height)).convert("RGB")
    return Image.blend(picture, noise, 0.06)


def icon(rng):
    image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    shape = rng.randrange(3)
    box = [rng.randrange(0, 4), rng.randrange(0, 4), rng.randrange(12, 16), rng.randrange(12, 16)]
    if shape == 0:
        draw.ellipse(box, fill=random_colour(rng), outline=random_colour(rng, 160))
    elif shape == 1:
        draw.rounded_rectangle(box, radius=3, fill=random_colour(rng), outline=random_colour(rng, 200))
    else:
        draw.polygon([(box[0], box[3]), ((box[0] + box[2]) // 2, box[1]), (box[2], box[3])], fill=random_colour(rng))
    draw.line([(rng.randrange(16), rng.randrange(16)), (rng.randrange(16), rng.randrange(16))],
              fill=random_colour(rng, 128), width=1)
    return image


def mixed(rng):
    width, height = rng.randint(16, 128), rng.randint(16, 128)
    image = gradient(rng, width, height).convert("RGBA")
    # Opaque in an ellipse, half transparent in a band around it, clear in the corners.
    mask = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(mask)
    draw.ellipse([0, 0, width - 1, height - 1], fill=rng.choice([96, 128, 192]))
    inset = max(1, min(width, height) // 6)
    draw.ellipse([inset, inset, width - 1 - inset, height - 1 - inset], fill=255)
    image.putalpha(mask)
    return image


def large(rng):
    width, height = rng.randint(200, 400), rng.randint(200, 400)
    image = gradient(rng, width, height)
    draw = ImageDraw.Draw(image)
    for _ in range(rng.randrange(3, 8)):
        x, y = rng.randrange(width), rng.randrange(height)
        r = rng.randrange(10, 80)
        draw.ellipse([x - r, y - r, x + r, y + r], fill=random_colour(rng)[:3])
    return image


def mixed_icon(rng):
    size = rng.choice((16, 24, 32, 48, 64))
    kind = rng.randrange(3)
    if kind == 0:
        # A flat glyph of a few colours, hard edges.
        return icon(rng).resize((size, size), Image.NEAREST)
    if kind == 1:
        # A shape drawn large and scaled down, so its edges take many alpha levels.
        big = Image.new("RGBA", (size * 4, size * 4), (0, 0, 0, 0))
        draw = ImageDraw.Draw(big)
        draw.ellipse([rng.randrange(size), rng.randrange(size), size * 4 - 1 - rng.randrange(size),
                      size * 4 - 1 - rng.randrange(size)], fill=random_colour(rng), outline=random_colour(rng),
                     width=size // 4)
        return big.resize((size, size), Image.LANCZOS)
    # A small picture with rounded corners.
    image = gradient(rng, size, size).convert("RGBA")
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, size - 1, size - 1], radius=size // 5, fill=255)
    image.putalpha(mask)
    return image


def icon_sides(count):
    """The mix of pack_bench.cpp's MixedIcons, from the same generator, with 512 given the same
    small share as 256: that benchmark's weights add up to 100 of its 100 picks, so it never
    draws a 512 side, and the peers should meet at least a few sheet-sized icons."""
    weights = [(16, 30), (24, 20), (32, 20), (48, 12), (64, 10), (96, 4), (128, 3), (256, 1), (512, 1)]
    state = 798
    for _ in range(count):
        state = (state * 1664525 + 1013904223) % 2**32
        pick = (state >> 8) % sum(weight for _, weight in weights)
        side = weights[-1][0]
        for s, weight in weights:
            if pick < weight:
                side = s
                break
            pick -= weight
        yield side


def sized_icons(count):
    """Only the sizes matter to packing; the drawing is a cheap disc, clear in the corners."""
    rng = random.Random("tessaloom-icons-16-512")
    for side in icon_sides(count):
        image = Image.new("RGBA", (side, side), (0, 0, 0, 0))
        ImageDraw.Draw(image).ellipse([0, 0, side - 1, side - 1], fill=random_colour(rng))
        yield image


CORPORA = [("icons", 1000, icon), ("mixed", 2000, mixed), ("large", 200, large),
           ("mixed-icons", 800, mixed_icon)]
ON_REQUEST = [("icons-16-512", 798, None)]


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_corpora.py OUTPUT_FOLDER [SET...]")
    root, wanted = sys.argv[1], sys.argv[2:]
    known = {name for name, _, _ in CORPORA + ON_REQUEST}
    for name in wanted:
        if name not in known:
            sys.exit(f"make_corpora.py: no set named {name}; known: {', '.join(sorted(known))}")
    for name, count, make in CORPORA + ON_REQUEST:
        if (wanted and name not in wanted) or (not wanted and (name, count, make) in ON_REQUEST):
            continue
        if make is None:
            folder = os.path.join(root, name)
            os.makedirs(folder, exist_ok=True)
            for i, image in enumerate(sized_icons(count)):
                image.save(os.path.join(folder, f"{name}-{i:04d}.png"))
            print(f"{folder}: {count} images")
            continue
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        rng = random.Random(f"tessaloom-{name}")
        for i in range(count):
            make(rng).save(os.path.join(folder, f"{name}-{i:04d}.png"))
        print(f"{folder}: {count} images")


if __name__ == "__main__":
    main()
