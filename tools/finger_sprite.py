# Draws the tutorial finger's sprite, content/sprites/Finger.png (python3 tools/finger_sprite.py [out.png]).
# A pointing hand: the index finger straight up, the other fingers curled into the palm, the thumb
# laid across, a cuff at the wrist. White with a dark outline, 256 x 256 pixels, antialiased. The
# fingertip sits at FINGERTIP (pixels from the top left), which the finger prefab puts on its node.
import math
import sys

from png_rgba import png

SIZE = 256
SAMPLES = 3  # per axis, per pixel
OUTLINE = 5.0  # outline width in pixels
FILL = (255, 255, 255)
SHADE = (226, 220, 240)  # the curled fingers and the cuff, a little darker than the skin
INK = (46, 40, 62)

# Parts back to front; each is drawn filled, with its own outline, over the ones before it. Geometry
# is in pixels, y up, origin at the image centre.
FINGER_X = -16.0
FINGER_TOP = 118.0
FINGER_RADIUS = 21.0


def capsule(ax, ay, bx, by, r):
    def sd(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * h, py - vy * h) - r
    return sd


def rounded_box(cx, cy, hx, hy, r):
    def sd(x, y):
        qx, qy = abs(x - cx) - hx + r, abs(y - cy) - hy + r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return sd


PARTS = [
    # The index finger, pointing up, its root hidden behind the palm; its tip is the hot spot.
    (capsule(FINGER_X, -20, FINGER_X, FINGER_TOP - FINGER_RADIUS, FINGER_RADIUS), FILL),
    # The cuff at the wrist.
    (rounded_box(6, -104, 54, 20, 8), SHADE),
    # The palm; its top edge is the index finger's knuckle line.
    (rounded_box(8, -42, 58, 50, 28), FILL),
    # Three curled fingers, knuckles to the right, one above the other.
    (capsule(12, -4, 50, -4, 17), SHADE),
    (capsule(14, -36, 52, -36, 17), SHADE),
    (capsule(14, -66, 46, -66, 16), SHADE),
    # The thumb, laid across the palm from the left.
    (capsule(-50, -48, -6, -22, 17), FILL),
]

# The fingertip in pixels from the top left: the top of the index finger, a little inside.
FINGERTIP = (SIZE / 2 + FINGER_X, SIZE / 2 - (FINGER_TOP - FINGER_RADIUS / 2))


def colour_at(x, y):
    # The front-most part that covers the point decides: its outline band, or its fill.
    for sd, fill in reversed(PARTS):
        d = sd(x, y)
        if d <= 0:
            return INK if d > -OUTLINE else fill
    return None


def pixel(px, py):
    acc = [0.0, 0.0, 0.0]
    covered = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES - SIZE / 2
            y = SIZE / 2 - (py + (sy + 0.5) / SAMPLES)  # rows run top-down
            c = colour_at(x, y)
            if c is None:
                continue
            covered += 1
            for i in range(3):
                acc[i] += c[i]
    if covered == 0:
        return (0, 0, 0, 0)
    n = SAMPLES * SAMPLES
    # Straight (not premultiplied) alpha: the colour is the mean of the covered samples.
    return tuple(round(a / covered) for a in acc) + (round(255 * covered / n),)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/sprites/Finger.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))
    print("fingertip at pixel (%.1f, %.1f)" % FINGERTIP)


if __name__ == "__main__":
    main()
