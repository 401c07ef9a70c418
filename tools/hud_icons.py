# Draws the HUD's button sprites into content/sprites/Hud*.png (python3 tools/hud_icons.py [folder]).
# Each is 128 x 128 pixels, antialiased: a dark translucent disc that keeps the white symbol
# readable over light and dark levels. The HUD fades the whole image through its alpha.
import math
import os
import sys

from png_rgba import png

SIZE = 128
SAMPLES = 4  # per axis, per pixel
DISC_RADIUS = 60.0
DISC = (24, 26, 36, 150)
RIM_WIDTH = 3.0
RIM = (255, 255, 255, 90)
INK = (255, 255, 255, 255)


# --- shapes: each takes a point (x right, y up, pixels from the centre) ---

def rounded_box(cx, cy, hw, hh, r):
    def inside(x, y):
        dx = max(abs(x - cx) - (hw - r), 0.0)
        dy = max(abs(y - cy) - (hh - r), 0.0)
        return dx * dx + dy * dy <= r * r and abs(x - cx) <= hw and abs(y - cy) <= hh
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry, angle_deg):
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)

    def inside(x, y):
        u = (x - cx) * ca + (y - cy) * sa
        v = -(x - cx) * sa + (y - cy) * ca
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def arc(cx, cy, radius, half_width, from_deg, to_deg):
    # Counter-clockwise from from_deg to to_deg.
    a0, a1 = math.radians(from_deg), math.radians(to_deg)

    def inside(x, y):
        r = math.hypot(x - cx, y - cy)
        if abs(r - radius) > half_width:
            return False
        a = math.atan2(y - cy, x - cx)
        while a < a0:
            a += 2 * math.pi
        return a <= a1
    return inside


def polygon(points):
    def inside(x, y):
        sign = 0
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            s = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if s != 0:
                if sign == 0:
                    sign = 1 if s > 0 else -1
                elif (s > 0) != (sign > 0):
                    return False
        return True
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def difference(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def arrow_head(cx, cy, radius, at_deg, length, half_width, ccw=True):
    a = math.radians(at_deg)
    ex, ey = cx + radius * math.cos(a), cy + radius * math.sin(a)
    tx, ty = (-math.sin(a), math.cos(a)) if ccw else (math.sin(a), -math.cos(a))
    nx, ny = math.cos(a), math.sin(a)
    return polygon([(ex + tx * length, ey + ty * length), (ex + nx * half_width, ey + ny * half_width),
                    (ex - nx * half_width, ey - ny * half_width)])


# --- the symbols ---

def menu():
    return union(*(rounded_box(0, y, 27, 5.5, 5.5) for y in (-17, 0, 17)))


def restart():
    return union(arc(0, 0, 25, 6, -40, 230), arrow_head(0, 0, 25, 230, 18, 14))


def speaker():
    body = union(rounded_box(-20, 0, 8, 11, 2), polygon([(-14, 11), (2, 26), (2, -26), (-14, -11)]))
    return body


def sound():
    return union(speaker(), arc(4, 0, 14, 4, -45, 45), arc(4, 0, 26, 4, -45, 45))


def music():
    heads = union(ellipse(-15, -20, 10, 7.5, 20), ellipse(17, -14, 10, 7.5, 20))
    stems = union(polygon([(-8, -18), (-3, -18), (-3, 24), (-8, 24)]), polygon([(24, -12), (29, -12), (29, 30), (24, 30)]))
    beam = polygon([(-8, 24), (29, 30), (29, 20), (-8, 14)])
    return union(heads, stems, beam)


def power():
    return union(arc(0, -3, 24, 5.5, 125, 415), rounded_box(0, 12, 5.5, 18, 5.5))


def next_level():
    return union(polygon([(-20, 24), (14, 0), (-20, -24)]), rounded_box(21, 0, 5.5, 24, 2))


def previous_level():
    return union(polygon([(20, 24), (-14, 0), (20, -24)]), rounded_box(-21, 0, 5.5, 24, 2))


def battery(bars):
    # A battery lying on its side, its terminal to the right, with `bars` of three cells filled.
    shell = union(rounded_box(-4, 0, 30, 17, 5), rounded_box(30, 0, 4, 7, 2))
    hollow = rounded_box(-4, 0, 24, 11, 2)
    cells = [rounded_box(-20 + 16 * i, 0, 6, 8, 1.5) for i in range(bars)]
    return union(lambda x, y: shell(x, y) and not hollow(x, y), *cells)


def quality_high():
    return battery(3)


def quality_low():
    return battery(1)


def publisher_logo():
    # The publisher's mark for its splash: a ring around a wing-like chevron.
    return union(arc(0, 0, 40, 5, 0, 360), polygon([(-24, -6), (0, 18), (24, -6), (14, -6), (0, 8), (-14, -6)]),
                 disc(0, -18, 6))


def staging_switch():
    # Two pages, the front one full, the one behind it as an outline kept clear of the front.
    back = difference(rounded_box(9, 9, 17, 21, 4), rounded_box(9, 9, 11.5, 15.5, 1.5))
    front = rounded_box(-9, -9, 17, 21, 4)
    return union(difference(back, rounded_box(-9, -9, 23, 27, 6)), front)


ICONS = {
    "HudMenu": menu,
    "HudRestart": restart,
    "HudSound": sound,
    "HudMusic": music,
    "HudExit": power,
    "HudNext": next_level,
    "HudPrevious": previous_level,
    "HudQualityHigh": quality_high,
    "HudQualityLow": quality_low,
    "PublisherLogo": publisher_logo,
    "HudStagingSwitch": staging_switch,
}


def over(dst, src, coverage):
    # Source-over of a colour with alpha scaled by coverage, straight alpha.
    sa = src[3] / 255.0 * coverage
    da = dst[3] / 255.0
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return (0, 0, 0, 0)
    rgb = tuple((src[i] * sa + dst[i] * da * (1 - sa)) / oa for i in range(3))
    return rgb + (oa * 255.0,)


def pixel(px, py, symbol):
    n = SAMPLES * SAMPLES
    disc_hits = rim_hits = ink_hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES - SIZE / 2
            y = SIZE / 2 - (py + (sy + 0.5) / SAMPLES)  # rows run top-down
            r = math.hypot(x, y)
            if r <= DISC_RADIUS:
                disc_hits += 1
                if r >= DISC_RADIUS - RIM_WIDTH:
                    rim_hits += 1
                if symbol(x, y):
                    ink_hits += 1
    c = (0, 0, 0, 0)
    c = over(c, DISC, disc_hits / n)
    c = over(c, RIM, rim_hits / n)
    c = over(c, INK, ink_hits / n)
    return tuple(max(0, min(255, round(v))) for v in c)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "content/sprites"
    for name, make in ICONS.items():
        symbol = make()
        rows = [[pixel(x, y, symbol) for x in range(SIZE)] for y in range(SIZE)]
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
