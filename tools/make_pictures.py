#!/usr/bin/env python3
"""Draws the program's pictures: the tray icons (32 bits per pixel; the
marked ones at 16 x 16 and 32 x 32) and the 443 x 277 About picture (24 bits
per pixel). Everything is computed here; nothing is taken from elsewhere."""
import math
import struct
import sys


def vault_icon(body, rim, dial, size=16):
    """A rounded square safe with a round dial; colours are (r, g, b)."""
    scale = size / 16
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = (x + 0.5) / scale - 8, (y + 0.5) / scale - 8
            corner = max(abs(cx), abs(cy))
            rounded = not (abs(cx) > 6 and abs(cy) > 6)
            if corner > 7.5 or not rounded:
                row.append((0, 0, 0, 0))
                continue
            r = math.hypot(cx, cy)
            if corner > 6.5:
                colour = rim
            elif r < 1.6:
                colour = rim
            elif r < 4.2:
                colour = dial
            else:
                colour = body
            row.append(colour + (255,))
        pixels.append(row)
    return pixels


def _in_triangle(px, py, cx, cy, half):
    """Inside the upright triangle of that centre and half width."""
    top, bottom = cy - half, cy + half * 0.8
    if py < top or py > bottom:
        return False
    return abs(px - cx) <= half * (py - top) / (bottom - top)


def mark_sample(kind, px, py):
    """The mark's colour at a point of the icon in 16ths, or None.

    It sits in the lower right corner, over the safe's rim, with a white
    outline that keeps it apart from the image below."""
    cx, cy, half = 11.5, 11.5, 4.5
    if kind == "error":
        r = math.hypot(px - cx, py - cy)
        if r > half:
            return None
        if r > half - 0.9:
            return (255, 255, 255)
        # A white cross on red.
        u, v = px - cx, py - cy
        if (abs(u - v) < 1.2 or abs(u + v) < 1.2) and abs(u) < 1.9 and abs(v) < 1.9:
            return (255, 255, 255)
        return (210, 20, 30)
    if not _in_triangle(px, py, cx, cy, half + 0.6):
        return None
    if not _in_triangle(px, py, cx, cy + 0.35, half - 0.6):
        return (255, 255, 255)
    # A dark exclamation mark on amber.
    if abs(px - cx) < 0.75 and (cy - 2.4 < py < cy + 1.0 or cy + 1.9 < py < cy + 3.0):
        return (40, 30, 0)
    return (250, 185, 0)


def marked_icon(base, kind, size):
    """The image with the mark drawn over it, smoothed over 4 x 4 samples."""
    scale = size / 16
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = []
            for sy in range(4):
                for sx in range(4):
                    colour = mark_sample(kind, (x + (sx + 0.5) / 4) / scale, (y + (sy + 0.5) / 4) / scale)
                    if colour is not None:
                        hits.append(colour)
            under = base[y][x]
            if not hits:
                row.append(under)
                continue
            cover = len(hits) / 16
            mark = [sum(c[i] for c in hits) / len(hits) for i in range(3)]
            alpha = cover + under[3] / 255 * (1 - cover)
            colour = tuple(round((mark[i] * cover + under[i] * under[3] / 255 * (1 - cover)) / alpha)
                           for i in range(3))
            row.append(colour + (round(alpha * 255),))
        pixels.append(row)
    return pixels


def ico_image(pixels):
    size = len(pixels)
    stride = (size + 31) // 32 * 4  # mask rows padded to 32 bits
    xor = bytearray()
    for row in reversed(pixels):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (stride * 8 - 1 - x)
        mask += bits.to_bytes(stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(*images):
    """An icon file holding each image (square pixel rows) in turn."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for pixels in images:
        image = ico_image(pixels)
        size = len(pixels)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return directory + entries + data


def about_bmp(width=443, height=277):
    stride = (width * 3 + 3) & ~3
    rows = []
    cx, cy = width * 0.70, height * 0.50
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(width):
            t = y / (height - 1)
            r, g, b = int(172 - 90 * t), int(24 + 10 * t), int(32 + 40 * t)
            d = math.hypot(x - cx, y - cy)
            if 70 < d < 82:
                r, g, b = 235, 235, 240
            elif d < 14:
                r, g, b = 235, 235, 240
            elif d < 70 and (abs(x - cx) < 3 or abs(y - cy) < 3):
                r, g, b = 200, 200, 210
            if 40 < x < 200 and 120 < y < 128:
                r, g, b = 255, 255, 255
            if 40 < x < 160 and 140 < y < 145:
                r, g, b = 230, 200, 200
            row += bytes((b, g, r))
        row += b"\0" * (stride - width * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + data


RUNNING = dict(body=(40, 110, 190), rim=(20, 40, 80), dial=(230, 235, 245))
STOPPED = dict(body=(150, 150, 150), rim=(70, 70, 70), dial=(200, 40, 40))


def main(out):
    running = vault_icon(**RUNNING)
    stopped = vault_icon(**STOPPED)
    popup = vault_icon(body=(172, 24, 32), rim=(90, 10, 16), dial=(250, 250, 250))
    pictures = [("tray130.ico", [running]), ("tray131.ico", [stopped]), ("tray132.ico", [popup])]
    # The marks of an unseen error and warning, over running and stopped.
    number = 133
    for colours in (RUNNING, STOPPED):
        for kind in ("error", "warning"):
            images = [marked_icon(vault_icon(size=size, **colours), kind, size) for size in (16, 32)]
            pictures.append((f"tray{number}.ico", images))
            number += 1
    for name, images in pictures:
        with open(f"{out}/{name}", "wb") as f:
            f.write(ico_bytes(*images))
    with open(f"{out}/about140.bmp", "wb") as f:
        f.write(about_bmp())


if __name__ == "__main__":
    main(sys.argv[1])
