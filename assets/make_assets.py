#!/usr/bin/env python3
"""Draws the program's pictures and writes them next to this script.

  veltrasat.png  window icon, 101 x 101, 8-bit palette (256 entries)
  veltrasat.ico  the same icon for the Windows executable
  image1.gif     banner of the main window, 100 x 35, 256-colour palette
  info.gif       picture of the Info window, 400 x 488, GIF89a, 256-colour
                 global palette, one transparent colour, a single frame
  hicolor/       the same icon for Linux desktops, named by the application
                 id: RGBA PNGs at the theme's sizes (NxN/apps/ID.png) and a
                 vector drawing (scalable/apps/ID.svg)

Python 3 standard library only. Everything is computed, nothing is random,
so every run writes the same bytes: run it again after changing a drawing
and commit the results with it.

    python3 assets/make_assets.py
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

APP_ID = 'com.example.Veltrasat'
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

PANEL = (224.0, 224.0, 224.0)  # back colour of the windows the pictures sit on
AMBER = (255.0, 196.0, 64.0)  # the beacon signal
CELL_DARK = (14.0, 26.0, 78.0)
CELL_LIGHT = (70.0, 120.0, 215.0)
ALUMINIUM = (178.0, 182.0, 192.0)
GOLD = (206.0, 160.0, 70.0)

MORSE = {'C': '-.-.', 'W': '.--', 'Q': '--.-'}


# ---------------------------------------------------------------- helpers

def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def scale_rgb(c, k):
    return tuple(min(255.0, x * k) for x in c)


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def normalize(v):
    n = math.sqrt(sum(x * x for x in v))
    return tuple(x / n for x in v)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


class Lcg:
    """Small fixed pseudo-random sequence (star fields); same on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0


def _hash3(i, j, k, seed):
    h = (i * 73856093) ^ (j * 19349663) ^ (k * 83492791) ^ (seed * 2654435761)
    h &= 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967295.0


def noise3(x, y, z, seed):
    """Value noise in 3-D, smooth, in 0..1."""
    i, j, k = math.floor(x), math.floor(y), math.floor(z)
    fx, fy, fz = x - i, y - j, z - k
    ux = fx * fx * (3 - 2 * fx)
    uy = fy * fy * (3 - 2 * fy)
    uz = fz * fz * (3 - 2 * fz)

    def lerp(a, b, t):
        return a + (b - a) * t

    c000 = _hash3(i, j, k, seed)
    c100 = _hash3(i + 1, j, k, seed)
    c010 = _hash3(i, j + 1, k, seed)
    c110 = _hash3(i + 1, j + 1, k, seed)
    c001 = _hash3(i, j, k + 1, seed)
    c101 = _hash3(i + 1, j, k + 1, seed)
    c011 = _hash3(i, j + 1, k + 1, seed)
    c111 = _hash3(i + 1, j + 1, k + 1, seed)
    return lerp(lerp(lerp(c000, c100, ux), lerp(c010, c110, ux), uy),
                lerp(lerp(c001, c101, ux), lerp(c011, c111, ux), uy), uz)


def fbm(x, y, z, seed, octaves=4):
    total, amp, norm = 0.0, 0.5, 0.0
    for o in range(octaves):
        total += amp * noise3(x, y, z, seed + o * 101)
        norm += amp
        x, y, z = x * 2.03, y * 2.03, z * 2.03
        amp *= 0.5
    return total / norm


# ----------------------------------------------------------------- canvas

class Canvas:
    """RGBA drawing surface, supersampled `ss` times in each direction.

    Coordinates are in drawing units (floats, y downwards), `scale` output
    pixels each. Colours are (r, g, b) in 0..255 with an alpha in 0..1. A
    paint is either a colour or a function (x, y) -> (r, g, b) or (r, g, b, a).
    """

    CLEAR = (0.0, 0.0, 0.0, 0.0)

    def __init__(self, width, height, ss, scale=1.0):
        self.width, self.height, self.ss = width, height, ss
        self.scale = scale
        self.k = ss * scale  # samples per drawing unit
        self.sw, self.sh = width * ss, height * ss
        self.px = [Canvas.CLEAR] * (self.sw * self.sh)

    # -- spans

    def _span(self, j, a, b, paint, alpha):
        a = max(a, 0)
        b = min(b, self.sw)
        if a >= b or j < 0 or j >= self.sh:
            return
        base = j * self.sw
        px = self.px
        if not callable(paint) and alpha >= 1.0:
            px[base + a:base + b] = [(paint[0], paint[1], paint[2], 1.0)] * (b - a)
            return
        inv = 1.0 / self.k
        y = (j + 0.5) * inv
        for i in range(a, b):
            if callable(paint):
                c = paint((i + 0.5) * inv, y)
                ca = alpha * (c[3] if len(c) > 3 else 1.0)
            else:
                c = paint
                ca = alpha
            if ca <= 0.0:
                continue
            old = px[base + i]
            if ca >= 1.0 or old[3] <= 0.0:
                if ca >= 1.0:
                    px[base + i] = (c[0], c[1], c[2], 1.0)
                else:
                    px[base + i] = (c[0], c[1], c[2], ca + old[3] * (1.0 - ca))
                continue
            oa = old[3] * (1.0 - ca)
            ra = ca + oa
            px[base + i] = ((c[0] * ca + old[0] * oa) / ra,
                            (c[1] * ca + old[1] * oa) / ra,
                            (c[2] * ca + old[2] * oa) / ra, ra)

    # -- shapes

    def rows(self, paint_of_y):
        """Fills the whole surface row by row with a colour depending on y."""
        for j in range(self.sh):
            c = paint_of_y((j + 0.5) / self.k)
            self._span(j, 0, self.sw, c, 1.0)

    def polygon(self, contours, paint, alpha=1.0):
        """Even-odd fill of one or more closed contours."""
        if contours and isinstance(contours[0][0], (int, float)):
            contours = [contours]
        ss = self.k
        edges = []
        for c in contours:
            n = len(c)
            for k in range(n):
                x0, y0 = c[k]
                x1, y1 = c[(k + 1) % n]
                if y0 != y1:
                    edges.append((x0 * ss, y0 * ss, x1 * ss, y1 * ss))
        if not edges:
            return
        ymin = min(min(e[1], e[3]) for e in edges)
        ymax = max(max(e[1], e[3]) for e in edges)
        j0 = max(0, math.ceil(ymin - 0.5))
        j1 = min(self.sh, math.ceil(ymax - 0.5))
        for j in range(j0, j1):
            yc = j + 0.5
            xs = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                self._span(j, math.ceil(xs[k] - 0.5), math.ceil(xs[k + 1] - 0.5), paint, alpha)

    def ellipse(self, cx, cy, rx, ry, paint, alpha=1.0):
        ss = self.k
        j0 = max(0, math.ceil((cy - ry) * ss - 0.5))
        j1 = min(self.sh, math.ceil((cy + ry) * ss - 0.5))
        for j in range(j0, j1):
            dy = ((j + 0.5) / ss - cy) / ry
            if dy * dy >= 1.0:
                continue
            half = rx * math.sqrt(1.0 - dy * dy)
            self._span(j, math.ceil((cx - half) * ss - 0.5), math.ceil((cx + half) * ss - 0.5),
                       paint, alpha)

    def line(self, x0, y0, x1, y1, width, paint, alpha=1.0):
        """A stroke with round caps, as one contour so that it blends once."""
        r = width / 2.0
        ang = math.atan2(y1 - y0, x1 - x0)
        pts = []
        steps = max(6, int(r * self.scale * 6))
        for k in range(steps + 1):
            a = ang - math.pi / 2 + math.pi * k / steps
            pts.append((x1 + r * math.cos(a), y1 + r * math.sin(a)))
        for k in range(steps + 1):
            a = ang + math.pi / 2 + math.pi * k / steps
            pts.append((x0 + r * math.cos(a), y0 + r * math.sin(a)))
        self.polygon(pts, paint, alpha)

    def arc(self, cx, cy, radius, width, a0, a1, paint, alpha=1.0):
        """A stroke along a circle from angle a0 to a1 (radians, y downwards),
        with round caps."""
        r = width / 2.0
        steps = max(8, int(abs(a1 - a0) * radius * self.scale / 1.5))
        pts = []
        for k in range(steps + 1):
            a = a0 + (a1 - a0) * k / steps
            pts.append((cx + (radius + r) * math.cos(a), cy + (radius + r) * math.sin(a)))
        ex, ey = cx + radius * math.cos(a1), cy + radius * math.sin(a1)
        sgn = 1.0 if a1 >= a0 else -1.0
        for k in range(1, 8):
            t = a1 + sgn * math.pi * k / 8
            pts.append((ex + r * math.cos(t), ey + r * math.sin(t)))
        for k in range(steps + 1):
            a = a1 + (a0 - a1) * k / steps
            pts.append((cx + (radius - r) * math.cos(a), cy + (radius - r) * math.sin(a)))
        sx, sy = cx + radius * math.cos(a0), cy + radius * math.sin(a0)
        for k in range(1, 8):
            t = a0 + math.pi + sgn * math.pi * k / 8
            pts.append((sx + r * math.cos(t), sy + r * math.sin(t)))
        self.polygon(pts, paint, alpha)

    def mask(self, inside):
        """Clears every sample whose centre is not inside(x, y)."""
        ss = self.k
        for j in range(self.sh):
            y = (j + 0.5) / ss
            base = j * self.sw
            for i in range(self.sw):
                if not inside((i + 0.5) / ss, y):
                    self.px[base + i] = Canvas.CLEAR

    def resolve(self):
        """Averages the samples into output pixels: rows of (r, g, b, a)."""
        ss, sw = self.ss, self.sw
        n = float(ss * ss)
        out = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                r = g = b = a = 0.0
                for sj in range(ss):
                    base = (y * ss + sj) * sw + x * ss
                    for p in self.px[base:base + ss]:
                        pa = p[3]
                        r += p[0] * pa
                        g += p[1] * pa
                        b += p[2] * pa
                        a += pa
                if a > 0.0:
                    row.append((r / a, g / a, b / a, a / n))
                else:
                    row.append((0.0, 0.0, 0.0, 0.0))
            out.append(row)
        return out


def rounded_rect_inside(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


# -------------------------------------------------------------- drawings

def morse_runs(text):
    """(on, units) runs of a Morse text: dot 1, dash 3, gaps 1 / 3 / 7."""
    runs = []
    words = text.split(' ')
    for w, word in enumerate(words):
        if w:
            runs.append((False, 7))
        for l, letter in enumerate(word):
            if l:
                runs.append((False, 3))
            for s, sign in enumerate(MORSE[letter]):
                if s:
                    runs.append((False, 1))
                runs.append((True, 1 if sign == '.' else 3))
    return runs


def morse_units(text):
    return sum(u for _, u in morse_runs(text))


def draw_morse_line(cv, x, y, unit, thick, text, paint, alpha=1.0):
    for on, units in morse_runs(text):
        if on:
            length = units * unit
            r = thick / 2.0
            if units == 1:
                cv.ellipse(x + length / 2, y, r * 1.1, r * 1.1, paint, alpha)
            else:
                cv.line(x + r, y, x + length - r, y, thick, paint, alpha)
        x += units * unit


def draw_morse_arc(cv, cx, cy, radius, mid, span, thick, text, paint, alpha=1.0):
    """Morse signs laid along an arc centred on angle `mid`."""
    total = morse_units(text)
    per_unit = span / total
    a = mid - span / 2
    r = thick / 2.0
    for on, units in morse_runs(text):
        if on:
            if units == 1:
                am = a + per_unit / 2
                cv.ellipse(cx + radius * math.cos(am), cy + radius * math.sin(am),
                           r * 1.15, r * 1.15, paint, alpha)
            else:
                # keep the round caps inside the dash's own share of the arc
                inset = r / radius
                cv.arc(cx, cy, radius, thick, a + inset, a + units * per_unit - inset, paint,
                       alpha)
        a += units * per_unit


class View:
    """Orthographic view of the satellite: turn about the vertical axis, then
    tilt towards the viewer. Model: x right, y up, z towards the viewer."""

    LIGHT = normalize((-0.55, 0.65, 0.55))

    def __init__(self, cx, cy, scale, yaw_deg, pitch_deg):
        self.cx, self.cy, self.s = cx, cy, scale
        self.ca, self.sa = math.cos(math.radians(yaw_deg)), math.sin(math.radians(yaw_deg))
        self.cb, self.sb = math.cos(math.radians(pitch_deg)), math.sin(math.radians(pitch_deg))

    def rot(self, p):
        x, y, z = p
        x1 = x * self.ca + z * self.sa
        z1 = -x * self.sa + z * self.ca
        y2 = y * self.cb - z1 * self.sb
        z2 = y * self.sb + z1 * self.cb
        return (x1, y2, z2)

    def project(self, p):
        x, y, _ = self.rot(p)
        return (self.cx + self.s * x, self.cy - self.s * y)


def add3(*vs):
    return tuple(sum(c) for c in zip(*vs))


def mul3(v, k):
    return tuple(c * k for c in v)


def draw_panel(cv, view, origin, u, v, normal, cols, rows, frame, margin, gap, outline,
               back=None):
    """A face covered with solar cells; its back, if seen, is plain `back`."""
    n = view.rot(normal)
    lam = max(0.0, dot(n, View.LIGHT))
    corners = [origin, add3(origin, u), add3(origin, u, v), add3(origin, v)]
    poly = [view.project(p) for p in corners]
    if n[2] <= 0.0:
        if back is not None:
            cv.polygon(poly, scale_rgb(back, 0.45 + 0.4 * max(0.0, -dot(n, View.LIGHT))))
            draw_outline(cv, poly, outline)
        return
    shade = 0.42 + 0.7 * lam
    cv.polygon(poly, scale_rgb(frame, shade))

    # a sheen running diagonally over the face, brighter where it faces the light
    xs = [p[0] for p in poly]
    ys = [p[1] for p in poly]
    x0, y0 = min(xs), min(ys)
    extent = max(1e-6, (max(xs) - x0) + (max(ys) - y0) * 0.7)
    sheen = 0.25 + 0.75 * lam

    def cell_colour(t):
        glow = math.exp(-((t - 0.38) / 0.16) ** 2) * sheen
        base = mix(CELL_DARK, CELL_LIGHT, 0.25 + 0.35 * t * lam)
        return mix(base, (190.0, 215.0, 255.0), 0.75 * glow)

    def cell_paint(x, y):
        return cell_colour(((x - x0) + (y - y0) * 0.7) / extent)

    # the same sheen for the vector drawing: t runs from (x0, y0) along (1, 0.7)
    step = extent / (1.0 + 0.7 * 0.7)
    cell_paint.gradient = lambda: LinearGradient(
        x0, y0, x0 + step, y0 + 0.7 * step, [(i / 24, cell_colour(i / 24)) for i in range(25)])

    cw = (1.0 - 2 * margin - (cols - 1) * gap) / cols
    ch = (1.0 - 2 * margin - (rows - 1) * gap) / rows
    for i in range(cols):
        for j in range(rows):
            s0 = margin + i * (cw + gap)
            t0 = margin + j * (ch + gap)
            o = add3(origin, mul3(u, s0), mul3(v, t0))
            cell = [o, add3(o, mul3(u, cw)), add3(o, mul3(u, cw), mul3(v, ch)),
                    add3(o, mul3(v, ch))]
            cv.polygon([view.project(p) for p in cell], cell_paint)
    draw_outline(cv, poly, outline)


def draw_outline(cv, poly, width):
    if width <= 0:
        return
    for k in range(len(poly)):
        x0, y0 = poly[k]
        x1, y1 = poly[(k + 1) % len(poly)]
        cv.line(x0, y0, x1, y1, width, (20.0, 22.0, 30.0), 0.75)


def satellite_antennas(length):
    """Root and tip of each whip antenna in model space; the first one is the
    beacon antenna that points down towards the Earth."""
    def whip(root, direction, size):
        return (root, add3(root, mul3(direction, size * length)))
    return [whip((-0.55, -1.0, 0.55), (-0.42, -0.8, 0.33), 2.9),
            whip((0.55, -1.0, -0.55), (0.4, -0.8, -0.4), 2.4),
            whip((0.45, 1.0, 0.45), (0.0, 1.0, 0.0), 1.05)]


def draw_satellite(cv, view, outline=0.8, wings=True, antenna=1.0):
    """A cube covered with solar cells, two cell wings and whip antennas.
    Returns the screen position of the beacon antenna's tip."""
    antenna_w = max(0.7, view.s * 0.07)
    whips = satellite_antennas(antenna)
    for root, tip in whips:
        (x0, y0), (x1, y1) = view.project(root), view.project(tip)
        cv.line(x0, y0, x1, y1, antenna_w, (205.0, 208.0, 215.0))
    top_tip = whips[2][1]
    tx, ty = view.project(top_tip)
    cv.ellipse(tx, ty, antenna_w * 1.3, antenna_w * 1.3, (230.0, 232.0, 238.0))

    items = []
    if wings:
        for side in (1.0, -1.0):
            # wing on the +x / -x side, in the z = 0 plane
            x_in, x_out = 1.25 * side, 3.45 * side
            centre_depth = view.rot((2.3 * side, 0.0, 0.0))[2]
            items.append((centre_depth, 'wing', side, x_in, x_out))
    items.append((0.0, 'body'))
    items.sort(key=lambda it: it[0])

    for it in items:
        if it[1] == 'wing':
            side, x_in, x_out = it[2], it[3], it[4]
            (hx0, hy0) = view.project((1.0 * side, 0.0, 0.0))
            (hx1, hy1) = view.project((x_in, 0.0, 0.0))
            cv.line(hx0, hy0, hx1, hy1, max(0.8, view.s * 0.12), ALUMINIUM)
            lo, hi = (x_in, x_out) if side > 0 else (x_out, x_in)
            draw_panel(cv, view, (lo, -0.85, 0.0), (hi - lo, 0.0, 0.0), (0.0, 1.7, 0.0),
                       (0.0, 0.0, 1.0), 4, 2, ALUMINIUM, 0.07, 0.045, outline,
                       back=(200.0, 200.0, 205.0))
        else:
            faces = [
                ((-1.0, -1.0, 1.0), (2.0, 0.0, 0.0), (0.0, 2.0, 0.0), (0.0, 0.0, 1.0)),
                ((1.0, -1.0, -1.0), (-2.0, 0.0, 0.0), (0.0, 2.0, 0.0), (0.0, 0.0, -1.0)),
                ((1.0, -1.0, 1.0), (0.0, 0.0, -2.0), (0.0, 2.0, 0.0), (1.0, 0.0, 0.0)),
                ((-1.0, -1.0, -1.0), (0.0, 0.0, 2.0), (0.0, 2.0, 0.0), (-1.0, 0.0, 0.0)),
                ((-1.0, 1.0, 1.0), (2.0, 0.0, 0.0), (0.0, 0.0, -2.0), (0.0, 1.0, 0.0)),
                ((-1.0, -1.0, -1.0), (2.0, 0.0, 0.0), (0.0, 0.0, 2.0), (0.0, -1.0, 0.0)),
            ]
            for origin, u, v, normal in faces:
                if view.rot(normal)[2] > 0.0:
                    draw_panel(cv, view, origin, u, v, normal, 2, 2, GOLD, 0.1, 0.06, outline)
    return view.project(whips[0][1])


def draw_signal(cv, tip, radii, direction_deg, span_deg, thick, texts, alpha0=1.0,
                fade=0.5):
    """Signal arcs around the antenna tip, each a Morse text."""
    cx, cy = tip
    mid = math.radians(direction_deg)
    span = math.radians(span_deg)
    last = max(1, len(radii) - 1)
    for k, (radius, text) in enumerate(zip(radii, texts)):
        a = alpha0 * (1.0 - fade * k / last)
        draw_morse_arc(cv, cx, cy, radius, mid, span, thick, text, AMBER, a)


def draw_stars(cv, seed, count, region, avoid=None, big=0):
    rnd = Lcg(seed)
    x0, y0, x1, y1 = region
    for k in range(count):
        x = x0 + rnd.next() * (x1 - x0)
        y = y0 + rnd.next() * (y1 - y0)
        bright = rnd.next()
        tint = rnd.next()
        if avoid is not None and avoid(x, y):
            continue
        colour = mix((255.0, 236.0, 210.0), (200.0, 215.0, 255.0), tint)
        r = 0.35 + 0.75 * bright * bright
        cv.ellipse(x, y, r, r, colour, 0.35 + 0.65 * bright)
        if k < big:
            arm = 3.0 + 4.0 * bright
            cv.line(x - arm, y, x + arm, y, 0.5, colour, 0.55)
            cv.line(x, y - arm, x, y + arm, 0.5, colour, 0.55)


def radial_glow(cx, cy, radius, colour, strength, power=2.0):
    def paint(x, y):
        d = math.hypot(x - cx, y - cy) / radius
        return (colour[0], colour[1], colour[2], strength * max(0.0, 1.0 - d) ** power)
    return paint


# ---------------------------------------------------------------- earth

class Earth:
    SUN = normalize((-0.55, -0.55, 0.63))  # screen space, y downwards

    def __init__(self, cx, cy, radius):
        self.cx, self.cy, self.r = cx, cy, radius
        self.cache = {}

    def colour_at(self, px, py):
        nx = (px - self.cx) / self.r
        ny = (py - self.cy) / self.r
        nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
        # texture space: the sphere turned a little so the view is not polar
        tx, ty, tz = nx * 7.0 + 3.1, ny * 7.0 - 1.7, nz * 7.0 + 5.3
        land = fbm(tx, ty, tz, 11, 4)
        depth = fbm(tx * 1.7, ty * 1.7, tz * 1.7, 23, 2)
        if land > 0.56:
            height = smoothstep(0.56, 0.75, land)
            colour = mix((62.0, 118.0, 52.0), (150.0, 128.0, 80.0), height)
            colour = mix(colour, (200.0, 190.0, 150.0), 0.25 * smoothstep(0.6, 0.9, depth))
        else:
            shallow = smoothstep(0.44, 0.56, land)
            colour = mix((8.0, 38.0, 112.0), (30.0, 104.0, 178.0), shallow * 0.8 + 0.2 * depth)
        cloud = fbm(tx * 1.3 + 9.0, ty * 2.6, tz * 1.3, 47, 4)
        cover = smoothstep(0.52, 0.72, cloud)
        colour = mix(colour, (245.0, 248.0, 255.0), 0.85 * cover)
        lam = dot((nx, ny, nz), Earth.SUN)
        colour = scale_rgb(colour, 0.22 + 0.95 * max(0.0, lam))
        # haze towards the limb
        haze = (1.0 - nz) ** 4
        return mix(colour, (125.0, 180.0, 250.0), 0.75 * haze)

    def paint(self, x, y):
        # the surface is computed once per output pixel; only the limb is
        # smoothed by the supersampling
        key = (int(x), int(y))
        c = self.cache.get(key)
        if c is None:
            c = self.cache[key] = self.colour_at(key[0] + 0.5, key[1] + 0.5)
        return c

    def draw(self, cv):
        glow = 16.0

        def atmosphere(x, y):
            d = (math.hypot(x - self.cx, y - self.cy) - self.r) / glow
            a = (1.0 - clamp(d)) ** 2
            return (110.0, 170.0, 255.0, 0.85 * a)

        cv.ellipse(self.cx, self.cy, self.r + glow, self.r + glow, atmosphere)
        cv.ellipse(self.cx, self.cy, self.r, self.r, self.paint)


# -------------------------------------------------------------- pictures

def draw_info():
    w, h = 400, 488
    cv = Canvas(w, h, 3)
    earth = Earth(150.0, 985.0, 640.0)

    def sky(y):
        t = clamp(y / 420.0)
        return mix((2.0, 4.0, 16.0), (16.0, 34.0, 86.0), t ** 1.6)

    cv.rows(sky)
    cv.ellipse(-10.0, -20.0, 230.0, 230.0, radial_glow(-10.0, -20.0, 230.0,
                                                         (255.0, 236.0, 196.0), 0.42, 2.2))
    cv.ellipse(-10.0, -20.0, 60.0, 60.0, radial_glow(-10.0, -20.0, 60.0,
                                                       (255.0, 250.0, 235.0), 0.9, 1.2))

    def near_earth(x, y):
        return math.hypot(x - earth.cx, y - earth.cy) < earth.r + 6

    draw_stars(cv, 20091008, 170, (0, 0, w, h), avoid=near_earth, big=9)
    earth.draw(cv)

    view = View(212.0, 168.0, 33.0, 32.0, 22.0)
    tip = draw_satellite(cv, view, outline=0.9)
    draw_signal(cv, tip, [16.0, 30.0, 44.0, 58.0], 118.0, 80.0, 2.5, ['C', 'CW', 'CQ', 'CQ C'],
                fade=0.3)

    # a thin rim keeps the rounded edge crisp against the window
    inside = rounded_rect_inside(0.0, 0.0, w, h, 26.0)
    rim = rounded_rect_inside(2.0, 2.0, w - 2.0, h - 2.0, 24.0)

    def rim_paint(x, y):
        return (40.0, 60.0, 110.0, 0.0 if rim(x, y) else 1.0)

    cv.polygon([(0, 0), (w, 0), (w, h), (0, h)], rim_paint)
    cv.mask(inside)
    return cv.resolve()


def draw_banner():
    w, h = 100, 35
    cv = Canvas(w, h, 4)

    def sky(y):
        return mix((10.0, 18.0, 52.0), (24.0, 52.0, 110.0), clamp(y / h))

    cv.rows(sky)
    draw_stars(cv, 35, 16, (2, 2, w - 2, h - 2))
    # the call letters in Morse, with a thin trace like a receiver's display
    cv.line(5.0, 25.0, 57.0, 25.0, 0.6, (120.0, 150.0, 210.0), 0.5)
    draw_morse_line(cv, 6.0, 17.5, 2.0, 3.2, 'CW', AMBER)
    view = View(82.0, 15.0, 3.6, 32.0, 22.0)
    draw_satellite(cv, view, outline=0.3)
    for radius, alpha in ((17.0, 0.95), (21.5, 0.6)):
        cv.arc(82.0, 15.0, radius, 1.2, math.radians(155), math.radians(205), AMBER, alpha)

    border = rounded_rect_inside(0.0, 0.0, w, h, 5.0)
    cv.mask(border)
    return cv.resolve()


ICON_UNITS = 101  # the icon is drawn on 101 x 101 units, one pixel each at 101 px


def draw_icon(cv):
    c = ICON_UNITS / 2.0
    cv.ellipse(c, c, 50.0, 50.0, (28.0, 48.0, 110.0))
    inner, outer = (36.0, 70.0, 150.0), (6.0, 10.0, 40.0)

    def disc(x, y):
        d = math.hypot(x - c + 12, y - c + 14) / 66.0
        return mix(inner, outer, clamp(d))

    disc.gradient = lambda: RadialGradient(c - 12, c - 14, 66.0, [(0.0, inner), (1.0, outer)])
    cv.ellipse(c, c, 47.5, 47.5, disc)
    draw_stars(cv, 101, 18, (10, 8, 92, 60),
               avoid=lambda x, y: math.hypot(x - c, y - c) > 44)
    view = View(54.0, 40.0, 11.5, 32.0, 22.0)
    tip = draw_satellite(cv, view, outline=0.6, antenna=0.7)
    cv.arc(tip[0], tip[1], 6.0, 2.4, math.radians(85), math.radians(150), AMBER, 0.95)
    cv.arc(tip[0], tip[1], 12.0, 2.4, math.radians(80), math.radians(155), AMBER, 0.7)
    draw_morse_line(cv, 48.0, 82.0, 2.2, 3.2, 'C', AMBER)


def render_icon(size):
    """The icon at `size` pixels; small sizes get more samples per pixel."""
    cv = Canvas(size, size, 8 if size < 64 else 4, size / ICON_UNITS)
    draw_icon(cv)
    return cv.resolve()


# ----------------------------------------------------------------- vector

def svg_number(v):
    text = '%.3f' % v
    text = text.rstrip('0').rstrip('.')
    return '0' if text in ('-0', '') else text


def svg_colour(c):
    return '#%02x%02x%02x' % tuple(to_bytes(v) for v in c[:3])


class LinearGradient:
    def __init__(self, x1, y1, x2, y2, stops):
        self.ends, self.stops = (x1, y1, x2, y2), stops

    def svg(self, name):
        x1, y1, x2, y2 = (svg_number(v) for v in self.ends)
        head = ('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" '
                'x2="%s" y2="%s">' % (name, x1, y1, x2, y2))
        return head + svg_stops(self.stops) + '</linearGradient>'


class RadialGradient:
    def __init__(self, cx, cy, r, stops):
        self.circle, self.stops = (cx, cy, r), stops

    def svg(self, name):
        cx, cy, r = (svg_number(v) for v in self.circle)
        head = ('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" '
                'r="%s">' % (name, cx, cy, r))
        return head + svg_stops(self.stops) + '</radialGradient>'


def svg_stops(stops):
    return ''.join('<stop offset="%s" stop-color="%s"/>' % (svg_number(t), svg_colour(c))
                   for t, c in stops)


class SvgCanvas(Canvas):
    """Records the same shapes as SVG elements instead of filling samples.
    Function paints must carry a `gradient` that describes them."""

    def __init__(self, width, height):
        # strokes and caps get as many segments as on a 256 px raster
        super().__init__(0, 0, 1, 256 / width)
        self.view = (width, height)
        self.defs = []
        self.body = []

    def _fill(self, paint, alpha):
        if callable(paint):
            name = 'g%d' % len(self.defs)
            self.defs.append(paint.gradient().svg(name))
            fill = 'url(#%s)' % name
        else:
            fill = svg_colour(paint)
        if alpha < 1.0:
            return 'fill="%s" fill-opacity="%s"' % (fill, svg_number(alpha))
        return 'fill="%s"' % fill

    def polygon(self, contours, paint, alpha=1.0):
        if contours and isinstance(contours[0][0], (int, float)):
            contours = [contours]
        d = ''.join('M' + ' '.join('%s,%s' % (svg_number(x), svg_number(y)) for x, y in c) + 'Z'
                    for c in contours)
        self.body.append('<path fill-rule="evenodd" %s d="%s"/>' % (self._fill(paint, alpha), d))

    def ellipse(self, cx, cy, rx, ry, paint, alpha=1.0):
        self.body.append('<ellipse %s cx="%s" cy="%s" rx="%s" ry="%s"/>'
                         % (self._fill(paint, alpha), svg_number(cx), svg_number(cy),
                            svg_number(rx), svg_number(ry)))

    def rows(self, paint_of_y):
        raise NotImplementedError('no vector form')

    def mask(self, inside):
        raise NotImplementedError('no vector form')

    def text(self):
        w, h = self.view
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                 'viewBox="0 0 %d %d">' % (w, h, w, h),
                 '<defs>'] + self.defs + ['</defs>'] + self.body + ['</svg>', '']
        return '\n'.join(lines)


# ---------------------------------------------------------- quantizing

def median_cut(hist, count):
    """Splits the colour histogram into at most `count` boxes.
    Returns (palette, index of every colour)."""
    boxes = [sorted(hist.items())]
    dims = len(boxes[0][0][0])

    def stats(box):
        lo = [min(c[d] for c, _ in box) for d in range(dims)]
        hi = [max(c[d] for c, _ in box) for d in range(dims)]
        ranges = [hi[d] - lo[d] for d in range(dims)]
        dim = max(range(dims), key=lambda d: (ranges[d], -d))
        n = sum(k for _, k in box)
        return ranges[dim], dim, n

    info = [stats(boxes[0])]
    while len(boxes) < count:
        best, best_score = -1, 0.0
        for i, (rng, dim, n) in enumerate(info):
            if len(boxes[i]) < 2 or rng == 0:
                continue
            score = rng * rng * math.sqrt(n)
            if score > best_score:
                best, best_score = i, score
        if best < 0:
            break
        box = boxes[best]
        dim = info[best][1]
        box.sort(key=lambda it: (it[0][dim], it[0]))
        half = info[best][2] / 2.0
        acc = 0
        cut = 1
        for k, (_, n) in enumerate(box):
            acc += n
            if acc >= half:
                cut = k + 1
                break
        cut = min(max(cut, 1), len(box) - 1)
        left, right = box[:cut], box[cut:]
        boxes[best] = left
        info[best] = stats(left)
        boxes.append(right)
        info.append(stats(right))

    palette = []
    index = {}
    for i, box in enumerate(boxes):
        n = sum(k for _, k in box)
        palette.append(tuple(int(round(sum(c[d] * k for c, k in box) / n)) for d in range(dims)))
        for c, _ in box:
            index[c] = i
    return palette, index


def to_bytes(v):
    return int(round(clamp(v, 0.0, 255.0)))


BAYER4 = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))


def map_dithered(flat, palette, first, amplitude):
    """Each pixel to its nearest palette entry (from `first` on), after an
    ordered dither that breaks the bands of the smooth gradients."""
    cache = {}
    entries = list(enumerate(palette))[first:]
    rows = []
    for y, row in enumerate(flat):
        out = []
        for x, c in enumerate(row):
            if c is None:
                out.append(0)
                continue
            d = (BAYER4[y & 3][x & 3] / 15.0 - 0.5) * amplitude
            key = tuple(max(0, min(255, int(v + d + 0.5))) >> 1 for v in c)
            idx = cache.get(key)
            if idx is None:
                r, g, b = (k * 2 + 1 for k in key)
                idx = min(entries, key=lambda e: ((e[1][0] - r) ** 2 * 3 + (e[1][1] - g) ** 2 * 4
                                                  + (e[1][2] - b) ** 2 * 2, e[0]))[0]
                cache[key] = idx
            out.append(idx)
        rows.append(out)
    return rows


def quantize_opaque(pixels, transparent_below=None, reserve=0, dither=6.0):
    """Indexed colours over the window's panel grey. With transparent_below,
    pixels less covered than that become index 0, the transparent entry.
    Returns (palette of 256 RGB, rows of indexes)."""
    flat = []
    for row in pixels:
        out = []
        for r, g, b, a in row:
            if transparent_below is not None and a < transparent_below:
                out.append(None)
                continue
            out.append((to_bytes(r * a + PANEL[0] * (1 - a)),
                        to_bytes(g * a + PANEL[1] * (1 - a)),
                        to_bytes(b * a + PANEL[2] * (1 - a))))
        flat.append(out)
    hist = {}
    for row in flat:
        for c in row:
            if c is not None:
                hist[c] = hist.get(c, 0) + 1
    palette, _ = median_cut(hist, 256 - reserve)
    palette = [tuple(int(PANEL[k]) for k in range(3))] * reserve + palette
    palette += [(0, 0, 0)] * (256 - len(palette))
    return palette, map_dithered(flat, palette, reserve, dither)


def quantize_rgba(pixels):
    """Indexed colours with an alpha per palette entry (PNG)."""
    flat = []
    for row in pixels:
        out = []
        for r, g, b, a in row:
            ai = to_bytes(a * 255.0)
            out.append((0, 0, 0, 0) if ai == 0 else (to_bytes(r), to_bytes(g), to_bytes(b), ai))
        flat.append(out)
    hist = {}
    for row in flat:
        for c in row:
            hist[c] = hist.get(c, 0) + 1
    hist.pop((0, 0, 0, 0), None)  # fully clear pixels share entry 0
    palette, index = median_cut(hist, 255)
    palette = [(0, 0, 0, 0)] + palette
    palette += [(0, 0, 0, 255)] * (256 - len(palette))
    rows = [[0 if c == (0, 0, 0, 0) else 1 + index[c] for c in row] for row in flat]
    return palette, rows


# --------------------------------------------------------------- writers

def lzw_encode(indices, min_code_size=8):
    """GIF's variable-width LZW, codes packed from the low bit up."""
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    width = min_code_size + 1
    next_code = eoi + 1
    table = {}
    emit(clear, width)
    prefix = indices[0]
    for c in indices[1:]:
        key = (prefix << 8) | c
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        emit(prefix, width)
        if next_code < 4095:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            # table full: start over, as the common decoders expect
            emit(clear, width)
            table = {}
            next_code = eoi + 1
            width = min_code_size + 1
        prefix = c
    emit(prefix, width)
    emit(eoi, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def write_gif(path, width, height, palette, rows, transparent=None):
    assert len(palette) == 256
    data = bytearray(b'GIF89a')
    # global colour table of 256 entries, 8 bits per primary
    data += struct.pack('<HHBBB', width, height, 0xF7, transparent or 0, 0)
    for r, g, b in palette:
        data += bytes((r, g, b))
    if transparent is not None:
        data += bytes((0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, transparent, 0x00))
    data += b'\x2c' + struct.pack('<HHHHB', 0, 0, width, height, 0)
    data.append(8)
    pixels = [i for row in rows for i in row]
    lzw = lzw_encode(pixels, 8)
    for k in range(0, len(lzw), 255):
        block = lzw[k:k + 255]
        data.append(len(block))
        data += block
    data.append(0)
    data.append(0x3B)
    with open(path, 'wb') as f:
        f.write(data)


def png_chunk(kind, payload):
    return (struct.pack('>I', len(payload)) + kind + payload
            + struct.pack('>I', zlib.crc32(kind + payload) & 0xFFFFFFFF))


def write_png(path, width, height, palette, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter: palette indexes do not predict well
        raw += bytes(row)
    alpha = bytes(a for _, _, _, a in palette)
    while alpha and alpha[-1] == 255:
        alpha = alpha[:-1]
    data = b'\x89PNG\r\n\x1a\n'
    data += png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 3, 0, 0, 0))
    data += png_chunk(b'PLTE', bytes(v for r, g, b, _ in palette for v in (r, g, b)))
    data += png_chunk(b'tRNS', alpha)
    data += png_chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    data += png_chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


def write_ico(path, width, height, palette, rows):
    """One 8-bit image with its AND mask, the classic icon format."""
    stride = (width + 3) & ~3
    mask_stride = ((width + 31) // 32) * 4
    dib = bytearray(struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 8, 0,
                                stride * height + mask_stride * height, 0, 0, 256, 0))
    for r, g, b, _ in palette:
        dib += bytes((b, g, r, 0))
    for row in reversed(rows):
        dib += bytes(row) + bytes(stride - width)
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, i in enumerate(row):
            if palette[i][3] < 128:
                bits[x >> 3] |= 0x80 >> (x & 7)
        dib += bits
    head = struct.pack('<HHH', 0, 1, 1)
    head += struct.pack('<BBBBHHII', width & 0xFF, height & 0xFF, 0, 0, 1, 8, len(dib), 22)
    with open(path, 'wb') as f:
        f.write(head + dib)


def write_png_rgba(path, width, height, pixels):
    """Truecolour with alpha; each row as the difference to the row above."""
    raw = bytearray()
    above = bytes(width * 4)
    for row in pixels:
        line = bytes(v for r, g, b, a in row
                     for v in (to_bytes(r), to_bytes(g), to_bytes(b), to_bytes(a * 255.0)))
        raw.append(2)  # filter "up"
        raw += bytes((v - u) & 0xFF for v, u in zip(line, above))
        above = line
    data = b'\x89PNG\r\n\x1a\n'
    data += png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    data += png_chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    data += png_chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


def write_theme_icons(out):
    """The icon in the hicolor theme's layout, under out/hicolor."""
    for size in ICON_SIZES:
        folder = os.path.join(out, 'hicolor', '%dx%d' % (size, size), 'apps')
        os.makedirs(folder, exist_ok=True)
        write_png_rgba(os.path.join(folder, APP_ID + '.png'), size, size, render_icon(size))
    svg = SvgCanvas(ICON_UNITS, ICON_UNITS)
    draw_icon(svg)
    folder = os.path.join(out, 'hicolor', 'scalable', 'apps')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, APP_ID + '.svg'), 'w', encoding='utf-8', newline='\n') as f:
        f.write(svg.text())


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE

    icon = render_icon(ICON_UNITS)
    palette, rows = quantize_rgba(icon)
    write_png(os.path.join(out, 'veltrasat.png'), 101, 101, palette, rows)
    write_ico(os.path.join(out, 'veltrasat.ico'), 101, 101, palette, rows)

    banner = draw_banner()
    palette, rows = quantize_opaque(banner)
    write_gif(os.path.join(out, 'image1.gif'), 100, 35, palette, rows)

    info = draw_info()
    palette, rows = quantize_opaque(info, transparent_below=0.5, reserve=1)
    write_gif(os.path.join(out, 'info.gif'), 400, 488, palette, rows, transparent=0)

    write_theme_icons(out)


if __name__ == '__main__':
    main()
