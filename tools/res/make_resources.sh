#!/usr/bin/env bash
# Regenerates the program's images and sounds in res/. The outputs are committed; the build never runs this.
# Needs ImageMagick's convert and python3 (standard library only). Output is deterministic (fixed seeds,
# no time stamps in the PNGs), so rerunning it on an unchanged script gives byte-identical files.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
res="$(cd "$here/../.." && pwd)/res"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$res"

CONVERT=/usr/bin/convert
# No date/time chunks, so the files do not change on every run.
PNGOPTS=(-strip -define png:exclude-chunks=date,time)
FONT_BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
FONT_SANS=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# ---------------------------------------------------------------------------------------------------------------
# Pixel-exact images (paper tile, marker strip) are computed in python and handed to convert as PAM.
python3 - "$work" <<'PY'
import math, random, sys

out = sys.argv[1]

def write_pam(path, w, h, pixels, alpha):
    depth, tupl = (4, "RGB_ALPHA") if alpha else (3, "RGB")
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH {depth}\nMAXVAL 255\nTUPLTYPE {tupl}\nENDHDR\n".encode())
        f.write(bytes(pixels))

# --- paper tile: every feature wraps modulo 64, so the tile repeats without seams ---
N = 64
rnd = random.Random(130)
val = [[0.0] * N for _ in range(N)]

# Soft cloudiness from sines whose periods divide the tile size.
waves = [(rnd.randint(1, 3), rnd.randint(-3, 3), rnd.uniform(0, 2 * math.pi), rnd.uniform(0.3, 0.7)) for _ in range(6)]
for y in range(N):
    for x in range(N):
        val[y][x] = sum(a * math.sin(2 * math.pi * (kx * x + ky * y) / N + p) for kx, ky, p, a in waves)

# Fibres: short, gently curving strokes, a few darker and a few lighter than the paper.
def plot(x, y, d):
    fx, fy = math.floor(x), math.floor(y)
    ax, ay = x - fx, y - fy
    for dx, dy, wgt in ((0, 0, (1 - ax) * (1 - ay)), (1, 0, ax * (1 - ay)), (0, 1, (1 - ax) * ay), (1, 1, ax * ay)):
        val[(fy + dy) % N][(fx + dx) % N] += d * wgt

for i in range(70):
    x, y = rnd.uniform(0, N), rnd.uniform(0, N)
    ang = rnd.uniform(0, math.pi)
    bend = rnd.uniform(-0.08, 0.08)
    length = rnd.uniform(5, 22)
    d = rnd.uniform(-7, -3) if i % 3 else rnd.uniform(3, 5)
    t = 0.0
    while t < length:
        plot(x, y, d * (1 - 0.5 * abs(2 * t / length - 1)))
        x += math.cos(ang) * 0.5
        y += math.sin(ang) * 0.5
        ang += bend * 0.5
        t += 0.5

# Grain, then a light wrapped blur so nothing is harsh.
for y in range(N):
    for x in range(N):
        val[y][x] += rnd.uniform(-2.0, 2.0)
soft = [[sum(val[(y + j) % N][(x + i) % N] * (8 if i == 0 and j == 0 else 1)
             for i in (-1, 0, 1) for j in (-1, 0, 1)) / 16 for x in range(N)] for y in range(N)]

px = []
for y in range(N):
    for x in range(N):
        v = max(226.0, min(239.0, 233.0 + soft[y][x]))
        px += [round(v), round(v), round(v - 2)]  # a hint of warmth, as real paper has
write_pam(f"{out}/background.pam", N, N, px, False)

# --- marker strip: 8 images of 16 x 16, transparent where the classic mask colour (white) would be ---
W, H = 128, 16
strip = [[None] * W for _ in range(H)]
shades = [  # (bright, dark)
    ((255, 255, 0), (128, 128, 0)),    # yellow
    ((255, 0, 0), (128, 0, 0)),        # red
    ((0, 255, 0), (0, 128, 0)),        # green
    ((255, 0, 255), (128, 0, 128)),    # magenta
    ((0, 255, 255), (0, 128, 128)),    # cyan
    ((0, 0, 255), (0, 0, 128)),        # blue
    ((176, 176, 176), (96, 96, 96)),    # grey, darker than the usual pair so it shows on white rows
]
def tint(c, k):
    return tuple(round(v + (255 - v) * k) for v in c)

for idx, (bright, dark) in enumerate(shades):
    ox = idx * 16
    light = tint(bright, 0.55)
    for sx, sy in ((1, 1), (9, 1), (1, 9), (9, 9)):
        for j in range(6):
            for i in range(6):
                if i == 5 or j == 5:
                    c = dark            # shadow edge, bottom and right
                elif i == 0 or j == 0:
                    c = light           # lit edge, top and left
                elif i + j >= 6:
                    c = tint(dark, 0.35)     # lower-right half in shade gives the bevel
                else:
                    c = bright
                strip[sy + j][ox + sx + i] = c

# Image 7: black check mark on a grey square.
ox = 7 * 16
for y in range(1, 15):
    for x in range(1, 15):
        edge_dark = x == 14 or y == 14
        edge_lit = x == 1 or y == 1
        strip[y][ox + x] = (128, 128, 128) if edge_dark else (223, 223, 223) if edge_lit else (192, 192, 192)
check = [(4, 8), (5, 9), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)]
for x, y in check:
    for dy in (0, 1, 2):
        strip[y + dy - 1][ox + x] = (0, 0, 0)

px = []
for y in range(H):
    for x in range(W):
        c = strip[y][x]
        px += [255, 255, 255, 0] if c is None else [*c, 255]
write_pam(f"{out}/markers.pam", W, H, px, True)
PY

"$CONVERT" "$work/background.pam" "${PNGOPTS[@]}" "PNG24:$res/background.png"
"$CONVERT" "$work/markers.pam" "${PNGOPTS[@]}" "PNG32:$res/markers.png"

# ---------------------------------------------------------------------------------------------------------------
# About picture, 400 x 300: a wind vane over a rising chart, beside a column of headline lines.
# The chart line is separate segments: this convert closes stroked open paths and polylines.
"$CONVERT" -size 400x300 gradient:'#f4f1ea-#dfe6ec' \
    -fill '#ffffff' -stroke '#c9d1d9' -strokewidth 1 -draw 'roundrectangle 20,20 380,212 10,10' \
    -stroke '#e3e8ee' -draw 'line 40,130 200,130' -draw 'line 40,160 200,160' \
    -stroke none -fill '#c7d6e4' \
    -draw 'rectangle 50,168 62,190' -draw 'rectangle 74,160 86,190' -draw 'rectangle 98,163 110,190' \
    -draw 'rectangle 122,150 134,190' -draw 'rectangle 146,142 158,190' -draw 'rectangle 170,128 182,190' \
    -fill none -stroke '#2f6f8f' -strokewidth 3 \
    -draw 'stroke-linecap round line 48,180 80,168 line 80,168 104,172 line 104,172 128,154' \
    -draw 'stroke-linecap round line 128,154 152,146 line 152,146 180,126' \
    -fill '#2f6f8f' -stroke none -draw 'polygon 190,119 184,132 176,121' \
    -stroke '#8a97a4' -strokewidth 1 -draw 'line 40,190 200,190' \
    -stroke '#34495e' -strokewidth 3 -draw 'line 120,44 120,104' \
    -stroke '#34495e' -strokewidth 2 -draw 'line 100,76 140,76' \
    -stroke none -fill '#34495e' -draw 'polygon 112,108 128,108 124,102 116,102' \
    -font "$FONT_SANS" -pointsize 10 -draw "text 88,80 'W'" -draw "text 144,80 'E'" \
    -fill '#d08c2b' -draw 'polygon 92,46 146,46 156,42 146,38 92,38 96,42' \
    -fill '#b5731b' -draw 'polygon 80,34 98,42 80,50 87,42' \
    -fill '#34495e' -draw 'circle 120,42 123,42' \
    -fill '#34495e' -draw 'roundrectangle 222,44 360,54 3,3' \
    -fill '#9fb1c2' -draw 'roundrectangle 222,66 352,71 2,2' -draw 'roundrectangle 222,78 340,83 2,2' \
    -draw 'roundrectangle 222,90 356,95 2,2' \
    -fill '#34495e' -draw 'roundrectangle 222,114 332,122 3,3' \
    -fill '#9fb1c2' -draw 'roundrectangle 222,134 356,139 2,2' -draw 'roundrectangle 222,146 344,151 2,2' \
    -fill '#34495e' -draw 'roundrectangle 222,168 348,176 3,3' \
    -fill '#9fb1c2' -draw 'roundrectangle 222,188 338,193 2,2' \
    -fill '#24384c' -font "$FONT_BOLD" -pointsize 44 -gravity south -annotate +0+36 'Tallyvane' \
    -fill '#5b6f82' -font "$FONT_SANS" -pointsize 13 -annotate +0+18 'market news, as the wind turns' \
    "${PNGOPTS[@]}" "PNG24:$res/about.png"

# Window icon: a vane-topped "T" on a rounded tile; broad strokes so it still reads at 16 x 16.
"$CONVERT" -size 32x32 xc:none \
    -fill '#2f6f8f' -stroke '#1f4f68' -strokewidth 1 -draw 'roundrectangle 1,1 30,30 6,6' \
    -stroke none -fill '#ffffff' -draw 'rectangle 14,12 17,26' -draw 'rectangle 10,25 21,27' \
    -fill '#f0b04a' -draw 'rectangle 8,7 20,11' -draw 'polygon 19.5,3.5 28.5,9 19.5,14.5' \
    -draw 'polygon 2.5,3.5 9.5,7 9.5,11.5 2.5,14.5 5.5,9' \
    "${PNGOPTS[@]}" "PNG32:$res/icon122.png"

# Headline window icon: a sheet with a folded corner, a bold headline and text lines; lines are two pixels on
# even rows so they survive scaling to 16 x 16.
"$CONVERT" -size 32x32 xc:none \
    -fill '#fdfdfb' -stroke '#5b6f82' -strokewidth 1 -draw 'polygon 5.5,2.5 21.5,2.5 27.5,8.5 27.5,29.5 5.5,29.5' \
    -fill '#dfe6ec' -draw 'polygon 21.5,2.5 21.5,8.5 27.5,8.5' \
    -stroke none -fill '#24384c' -draw 'rectangle 8,6 19,9' \
    -fill '#2f6f8f' -draw 'rectangle 8,12 24,13' \
    -fill '#8a97a4' -draw 'rectangle 8,16 24,17' -draw 'rectangle 8,20 22,21' -draw 'rectangle 8,24 24,25' \
    "${PNGOPTS[@]}" "PNG32:$res/icon125.png"

# ---------------------------------------------------------------------------------------------------------------
# Alert sounds: soft bell-like tones (fundamental plus quiet overtones, exponential decay), 16-bit mono 44.1 kHz.
python3 - "$res" <<'PY'
import math, struct, sys, wave

RATE = 44100
res = sys.argv[1]

def chime(notes, total, peak):
    n = int(total * RATE)
    buf = [0.0] * n
    for start, freq, dur, decay in notes:
        s0 = int(start * RATE)
        for i in range(int(dur * RATE)):
            if s0 + i >= n:
                break
            t = i / RATE
            env = math.exp(-t * decay) * min(1.0, t / 0.004)   # 4 ms attack keeps the onset click-free
            tone = (math.sin(2 * math.pi * freq * t) + 0.30 * math.sin(2 * math.pi * 2 * freq * t)
                    + 0.12 * math.sin(2 * math.pi * 3.01 * freq * t))
            buf[s0 + i] += env * tone
    fade = int(0.030 * RATE)
    for i in range(fade):   # fade out the tail so it ends on silence
        buf[n - 1 - i] *= i / fade
    top = max(abs(v) for v in buf)
    return [round(v / top * peak * 32767) for v in buf]

def write(name, samples):
    with wave.open(f"{res}/{name}", "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack(f"<{len(samples)}h", *samples))

# Descending: G5 then D5.
write("Down.wav", chime([(0.0, 783.99, 0.50, 9.0), (0.16, 587.33, 0.34, 8.0)], 0.50, 0.55))
# Rising, brighter: A5 then E6.
write("Notify.wav", chime([(0.0, 880.00, 0.35, 12.0), (0.11, 1318.51, 0.24, 11.0)], 0.35, 0.50))
PY

echo "resources written to $res"
