# Draws the studio mark of the logo scene (python3 tools/studio_mark_sprites.py [OUT_DIR]):
# content/sprites/StudioIcon.png, a rounded tile in a violet-to-teal gradient with a white ring
# three quarters round and a small square standing in its missing quarter (a quarter turn), and
# content/sprites/StudioWordmark.png, the studio's name "LUMO" in white strokes. Shapes are
# signed distances in pixels, antialiased over one pixel.
import math
import os
import sys

from png_rgba import png


def coverage(d):
    return max(0.0, min(1.0, 0.5 - d))


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def segment(x, y, ax, ay, bx, by, half):
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - vx * t, py - vy * t) - half


def arc(x, y, cx, cy, radius, half, a0, a1):
    # The part of a ring between angles a0 and a1 (radians, counter-clockwise, y up), round ends.
    a = math.atan2(y - cy, x - cx)
    while a < a0:
        a += 2 * math.pi
    if a <= a1:
        return abs(math.hypot(x - cx, y - cy) - radius) - half
    ends = [(cx + radius * math.cos(e), cy + radius * math.sin(e)) for e in (a0, a1)]
    return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - half


def icon():
    size = 256
    c = size / 2
    violet, teal = (124, 92, 255), (56, 214, 196)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = px + 0.5, size - py - 0.5  # y up
            tile = coverage(rounded_box(x, y, c, c, 112, 112, 44))
            if tile <= 0:
                row.append((0, 0, 0, 0))
                continue
            t = max(0.0, min(1.0, (x + (size - y)) / (2 * size)))
            base = [v0 + (v1 - v0) * t for v0, v1 in zip(violet, teal)]
            ring = coverage(arc(x, y, c - 6, c - 6, 52, 13, math.radians(90), math.radians(360)))
            square = coverage(rounded_box(x, y, c + 46, c + 46, 20, 20, 6))
            white = max(ring, square)
            rgb = tuple(round(b + (255 - b) * white) for b in base)
            row.append(rgb + (round(255 * tile),))
        rows.append(row)
    return size, size, rows


def wordmark():
    width, height = 512, 128
    half = 9.0
    top, bottom = 104.0, 24.0
    strokes = []
    # L
    strokes += [("seg", 40, top, 40, bottom), ("seg", 40, bottom, 100, bottom)]
    # U
    strokes += [("seg", 150, top, 150, 62), ("seg", 214, top, 214, 62), ("arc", 182, 62, 32, math.radians(180), math.radians(360))]
    # M
    strokes += [("seg", 266, bottom, 266, top), ("seg", 266, top, 303, 52), ("seg", 303, 52, 340, top), ("seg", 340, top, 340, bottom)]
    # O
    strokes += [("arc", 432, 64, 40, 0.0, 2 * math.pi)]
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            x, y = px + 0.5, height - py - 0.5
            d = 1e9
            for s in strokes:
                if s[0] == "seg":
                    d = min(d, segment(x, y, s[1], s[2], s[3], s[4], half))
                else:
                    d = min(d, arc(x, y, s[1], s[2], s[3], half, s[4], s[5]))
            a = coverage(d)
            row.append((255, 255, 255, round(255 * a)))
        rows.append(row)
    return width, height, rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/sprites"
    for name, draw in (("StudioIcon.png", icon), ("StudioWordmark.png", wordmark)):
        w, h, rows = draw()
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(w, h, rows))


if __name__ == "__main__":
    main()
