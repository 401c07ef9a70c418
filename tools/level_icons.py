#!/usr/bin/env python3
# Draws the level-selection sprites into content/sprites: the icon tile (a rounded square), the
# padlock of a locked level and the tick of a completed one. White shapes on clear, with soft
# anti-aliased edges; the game tints them. Run from the repository root (python3 tools/level_icons.py); needs only Python.
import math

from png_rgba import png

SS = 4  # samples per pixel side


def write_png(path, size, alpha):
    # PNG rows run top to bottom; our drawing y runs up.
    rows = [[(255, 255, 255, alpha[y * size + x]) for x in range(size)] for y in range(size - 1, -1, -1)]
    with open(path, "wb") as f:
        f.write(png(size, size, rows))


def render(size, inside):
    """Coverage of `inside(x, y)` (coordinates 0..1, y up) per pixel, supersampled."""
    out = []
    for py in range(size):
        for px in range(size):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / size
                    y = (py + (sy + 0.5) / SS) / size
                    hits += 1 if inside(x, y) else 0
            out.append(round(255 * hits / (SS * SS)))
    return out


def rounded_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def tile(x, y):
    return rounded_rect(x, y, 0.03, 0.03, 0.97, 0.97, 0.22)


def lock(x, y):
    body = rounded_rect(x, y, 0.18, 0.08, 0.82, 0.56, 0.09)
    keyhole = math.hypot(x - 0.5, y - 0.36) <= 0.075 or (abs(x - 0.5) <= 0.035 and 0.17 <= y <= 0.36)
    d = math.hypot(x - 0.5, y - 0.58)
    shackle = 0.19 <= d <= 0.29 and y >= 0.56 - 0.001
    shackle = shackle or (y >= 0.5 and y <= 0.58 and (0.21 <= x <= 0.31 or 0.69 <= x <= 0.79))
    return (body and not keyhole) or shackle


def check(x, y):
    disc = math.hypot(x - 0.5, y - 0.5) <= 0.47
    w = 0.065
    tick = (segment_distance(x, y, 0.27, 0.52, 0.43, 0.34) <= w or
            segment_distance(x, y, 0.43, 0.34, 0.74, 0.68) <= w)
    return disc and not tick


for name, size, shape in (("LevelTile", 128, tile), ("LevelLock", 64, lock), ("LevelCheck", 64, check)):
    write_png(f"content/sprites/{name}.png", size, render(size, shape))
    print(f"content/sprites/{name}.png")
