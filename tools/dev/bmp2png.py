#!/usr/bin/env python3
"""Converts the game's screenshots and pictures (uncompressed 8-, 16-, 24- or 32-bit BMP) to PNG.

Usage: bmp2png.py IN.bmp [OUT.png]   (OUT defaults to IN with .png)
"""
import struct
import sys
import zlib


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise SystemExit(f"ERROR: {path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if compression not in (0, 3) or bits not in (8, 16, 24, 32) or (bits == 8 and compression):
        raise SystemExit(f"ERROR: {path}: {bits}-bit BMP compression {compression} not read here")
    bottom_up = height > 0
    height = abs(height)
    stride = (width * bits // 8 + 3) & ~3
    if offset + stride * height > len(data):
        raise SystemExit(f"ERROR: {path}: pixel data cut short")
    palette = []
    if bits == 8:
        header, used = struct.unpack_from("<I", data, 14)[0], struct.unpack_from("<I", data, 46)[0]
        for i in range(min(used or 256, 256)):
            b, g, r = data[14 + header + 4 * i: 14 + header + 4 * i + 3]
            palette.append(bytes((r, g, b)))
        palette += [b"\0\0\0"] * (256 - len(palette))
    masks = (0xF800, 0x07E0, 0x001F)
    if bits == 16 and compression == 3:
        masks = struct.unpack_from("<III", data, 54)
    rows = []
    for y in range(height):
        src = offset + stride * (height - 1 - y if bottom_up else y)
        row = bytearray()
        for x in range(width):
            if bits == 8:
                row += palette[data[src + x]]
            elif bits == 16:
                v = struct.unpack_from("<H", data, src + 2 * x)[0]
                px = []
                for m in masks:
                    shift = (m & -m).bit_length() - 1
                    top = m >> shift
                    px.append(((v & m) >> shift) * 255 // top if top else 0)
                row += bytes(px)
            else:
                step = bits // 8
                b, g, r = data[src + step * x: src + step * x + 3]
                row += bytes((r, g, b))
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    src = sys.argv[1]
    dst = sys.argv[2] if len(sys.argv) == 3 else src.rsplit(".", 1)[0] + ".png"
    write_png(dst, *read_bmp(src))


if __name__ == "__main__":
    main()
