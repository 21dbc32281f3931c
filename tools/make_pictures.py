#!/usr/bin/env python3
"""Draws the program's pictures: three 16 x 16 icons (32 bits per pixel) and
the 443 x 277 About picture (24 bits per pixel). Everything is computed here;
nothing is taken from elsewhere."""
import math
import struct
import sys


def vault_icon(body, rim, dial):
    """A rounded square safe with a round dial; colours are (r, g, b)."""
    pixels = []
    for y in range(16):
        row = []
        for x in range(16):
            cx, cy = x - 7.5, y - 7.5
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


def ico_bytes(pixels):
    size = 16
    xor = bytearray()
    for row in reversed(pixels):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (15 - x)
        mask += struct.pack(">H", bits) + b"\0\0"  # rows padded to 32 bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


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


def main(out):
    running = vault_icon(body=(40, 110, 190), rim=(20, 40, 80), dial=(230, 235, 245))
    stopped = vault_icon(body=(150, 150, 150), rim=(70, 70, 70), dial=(200, 40, 40))
    popup = vault_icon(body=(172, 24, 32), rim=(90, 10, 16), dial=(250, 250, 250))
    for name, pixels in (("tray130.ico", running), ("tray131.ico", stopped),
                         ("tray132.ico", popup)):
        with open(f"{out}/{name}", "wb") as f:
            f.write(ico_bytes(pixels))
    with open(f"{out}/about140.bmp", "wb") as f:
        f.write(about_bmp())


if __name__ == "__main__":
    main(sys.argv[1])
