# Draws the revert button's sprite, content/sprites/RevertButton.png (python3 tools/revert_button_sprite.py).
# A white disc with a dark curved arrow turning back, 128 x 128 pixels, antialiased; the button's
# renderer tints it.
import math
import sys

from png_rgba import png

SIZE = 128
SAMPLES = 4  # per axis, per pixel
CENTRE = SIZE / 2
DISC_RADIUS = 60.0
ARC_RADIUS = 30.0
ARC_HALF_WIDTH = 6.5
ARC_FROM, ARC_TO = math.radians(-60.0), math.radians(165.0)  # counter-clockwise, y up
HEAD_LENGTH, HEAD_HALF_WIDTH = 22.0, 15.0
DISC = (255, 255, 255)
ARROW = (58, 52, 70)


def in_arc(x, y):
    r = math.hypot(x, y)
    if abs(r - ARC_RADIUS) > ARC_HALF_WIDTH:
        return False
    a = math.atan2(y, x)
    while a < ARC_FROM:
        a += 2 * math.pi
    return a <= ARC_TO


def head_triangle():
    # At the arc's end, pointing along its counter-clockwise tangent.
    ex, ey = ARC_RADIUS * math.cos(ARC_TO), ARC_RADIUS * math.sin(ARC_TO)
    tx, ty = -math.sin(ARC_TO), math.cos(ARC_TO)
    nx, ny = math.cos(ARC_TO), math.sin(ARC_TO)
    tip = (ex + tx * HEAD_LENGTH, ey + ty * HEAD_LENGTH)
    left = (ex + nx * HEAD_HALF_WIDTH, ey + ny * HEAD_HALF_WIDTH)
    right = (ex - nx * HEAD_HALF_WIDTH, ey - ny * HEAD_HALF_WIDTH)
    return tip, left, right


def in_triangle(p, tri):
    def side(a, b):
        return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])
    s = [side(tri[0], tri[1]), side(tri[1], tri[2]), side(tri[2], tri[0])]
    return all(v >= 0 for v in s) or all(v <= 0 for v in s)


def pixel(px, py, head):
    disc = arrow = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES - CENTRE
            y = CENTRE - (py + (sy + 0.5) / SAMPLES)  # rows run top-down
            if math.hypot(x, y) <= DISC_RADIUS:
                disc += 1
                if in_arc(x, y) or in_triangle((x, y), head):
                    arrow += 1
    n = SAMPLES * SAMPLES
    if disc == 0:
        return (0, 0, 0, 0)
    t = arrow / disc
    rgb = tuple(round(d + (a - d) * t) for d, a in zip(DISC, ARROW))
    return rgb + (round(255 * disc / n),)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/sprites/RevertButton.png"
    head = head_triangle()
    rows = [[pixel(x, y, head) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
