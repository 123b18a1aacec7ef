# Makes the rigid models of the world around the fight: the projectiles, the floating decor islands
# and the zones' grounds.
# Run from the repository root:  blender -b -P content/models/make_world.py
# It writes content/models/NAME.glb; the .glb files are committed and the game never needs Blender.
# Axes as in make_characters.py (x right, y up, z forward).
#
# A projectile flies along its +z (it is turned to its heading when thrown) and is modelled in
# metres around the point it flies from. The islands' pieces and the grounds are modelled in a unit
# box (-0.5 to 0.5 on each axis) and their prefab scales the object that draws them: a material's
# floor pattern finds the floor's size from that scale, and one model of each kind serves every
# copy, so the copies can be drawn together.

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from modelkit import Builder, find, read_json  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
if not os.path.isdir(os.path.join(ROOT, "content", "prefabs")):
    ROOT = os.getcwd()


def same(p):
    return p


def along_z(p):
    """A piece turned about y and modelled upright, laid along the flight (+y to +z)."""
    x, y, z = p
    return (x, -z, y)


def noise(seed, i, j):
    h = math.sin(seed * 12.9898 + i * 78.233 + j * 37.719) * 43758.5453
    return h - math.floor(h)


# ---- Projectiles ----------------------------------------------------------------------------

def build_plain():
    """A faceted orb inside a ring square to its flight, a gap between them."""
    b = Builder()
    b.piece("Sphere", (0.17, 0.17, 0.17), (0, 0, 0), (0, 0, 0), same, 8, 6)
    ring, tube = 0.135, 0.02
    b.tube(lambda t: (ring * math.cos(2 * math.pi * t), ring * math.sin(2 * math.pi * t), 0.0),
           lambda t: tube, same, 6, loop=True)
    b.write("bullet", smooth=False)


def build_ice():
    """An ice shard: a long six-sided crystal pointing ahead, four short ones splayed back from its
    widest part, so that it shows as a star from behind and as a spiky dart from the side."""
    b = Builder()
    b.lathe([(0.0, -0.17), (0.05, -0.08), (0.065, 0.04), (0.0, 0.21)], (1, 1, 1), along_z, 6)
    for n in range(4):
        around = math.radians(45 + 90 * n)
        lean = math.radians(140)
        def place(p, around=around, lean=lean):
            x, y, z = along_z(p)
            # Leaned back and out from the flight axis by `lean`, towards `around`, from the
            # main one's widest ring.
            y, z = y * math.cos(lean) - z * math.sin(lean), y * math.sin(lean) + z * math.cos(lean)
            x, y = x * math.cos(around) - y * math.sin(around), x * math.sin(around) + y * math.cos(around)
            return (x, y, z + 0.02)
        b.lathe([(0.0, -0.02), (0.032, 0.0), (0.034, 0.06), (0.0, 0.16)], (1, 1, 1), place, 5)
    b.write("bullet-glacius", smooth=False)


def build_stone():
    """A lump of stone: a few big facets, a little flatter than it is wide."""
    b = Builder()
    b.piece("Sphere", (0.26, 0.22, 0.26), (0, 0, 0), (0, 0, 0), same, 7, 5,
            bump=lambda i, j, around, along: 0.9 if j in (0, along) else 0.8 + 0.2 * noise(3.0, i, j))
    b.write("bullet-petrificus", smooth=False)


def build_flame():
    """A ball of fire: a round head ahead and three tongues licking back from it, twisting as they
    go."""
    b = Builder()
    b.lathe([(0.0, -0.12), (0.07, -0.08), (0.1, -0.02), (0.105, 0.04), (0.08, 0.1), (0.0, 0.14)], (1, 1, 1), along_z, 10)
    for n in range(3):
        def path(t, a0=2 * math.pi * n / 3):
            a = a0 + 1.4 * t
            r = 0.045 + 0.05 * math.sin(math.pi * 0.8 * t)
            return (r * math.cos(a), r * math.sin(a), -0.02 - 0.24 * t)
        b.tube(path, lambda t: 0.05 * (1.0 - t) + 0.006, same, 7)
    b.write("bullet-incendio", smooth=True)


def build_swirl():
    """A whirlwind: two bands winding round the flight, narrow ahead and wide behind."""
    b = Builder()
    for phase in (0.0, math.pi):
        def path(t, phase=phase):
            r = 0.035 + 0.09 * t
            a = phase + 2.5 * 2 * math.pi * t
            return (r * math.cos(a), r * math.sin(a), 0.13 - 0.27 * t)
        b.tube(path, lambda t: 0.02 + 0.014 * t, same, 5)
    b.write("bullet-leviosa", smooth=True)


# ---- Decor islands --------------------------------------------------------------------------

def build_island_rock():
    """The island's body: a rugged cone hanging down from its top to a point. It is open at the
    top: whatever it carries (an island's grassy top, a zone's ground) covers that, and a lid there
    would only be drawn to be hidden."""
    profile = [(0.0, -0.5), (0.1, -0.38), (0.24, -0.2), (0.36, 0.02), (0.45, 0.25), (0.5, 0.45), (0.47, 0.5)]
    def rugged(i, j):
        if j in (0, len(profile) - 1):
            return 1.0
        return 0.78 + 0.22 * noise(5.0, i, j)
    b = Builder()
    b.lathe(profile, (1, 1, 1), same, 11, jitter=rugged, turn=0.5)
    b.write("island-rock", smooth=False)


def build_island_top():
    """The grassy top: a domed, uneven disc whose edge droops over the rock."""
    profile = [(0.0, -0.5), (0.42, -0.5), (0.5, -0.1), (0.48, 0.25), (0.3, 0.45), (0.0, 0.5)]
    def uneven(i, j):
        return 1.0 if j in (0, len(profile) - 1) else 0.9 + 0.1 * noise(7.0, i, j)
    b = Builder()
    b.lathe(profile, (1, 1, 1), same, 14, jitter=uneven)
    b.write("island-top", smooth=False)


def build_trunk():
    """The tree's trunk: six-sided, flared at its root."""
    profile = [(0.0, -0.5), (0.5, -0.5), (0.34, -0.36), (0.3, 0.0), (0.26, 0.5), (0.0, 0.5)]
    b = Builder()
    b.lathe(profile, (1, 1, 1), same, 6)
    b.write("island-trunk", smooth=False)


def build_crown():
    """The tree's crown: three stacked cones, each turned a little from the one below."""
    b = Builder()
    for n, (bottom, top, r) in enumerate([(-0.5, 0.1, 0.5), (-0.22, 0.32, 0.4), (0.04, 0.5, 0.28)]):
        turn = math.radians(20 * n)
        def place(p, turn=turn):
            x, y, z = p
            return (x * math.cos(turn) + z * math.sin(turn), y, -x * math.sin(turn) + z * math.cos(turn))
        b.lathe([(0.0, bottom + 0.04), (r, bottom), (0.0, top)], (1, 1, 1), place, 7)
    b.write("island-crown", smooth=False)


# ---- Zone grounds ---------------------------------------------------------------------------

def ground_size(zone):
    prefab = read_json(os.path.join(ROOT, "content", "prefabs", "zones", zone + ".json"))
    collider = next(c for c in find(prefab, "Mesh")["components"] if c["type"] == "BoxCollider")
    return collider["m_size"]


def build_slab(zone, bevel=0.3, chamfer=0.12):
    """A zone's ground: the collider's box with a bevel round its top and a chamfer below, in
    the unit box (the prefab scales it to the collider's size). `bevel` and `chamfer` in metres."""
    sx, sy, sz = ground_size(zone)
    def ring(inset, y):
        # A rectangle `inset` metres in from the box's sides, at height y (unit box).
        hx, hz = 0.5 - inset / sx, 0.5 - inset / sz
        return [(hx, y, hz), (-hx, y, hz), (-hx, y, -hz), (hx, y, -hz)]
    rings = [ring(chamfer, -0.5), ring(0.0, -0.5 + chamfer / sy), ring(0.0, 0.5 - bevel / sy), ring(bevel, 0.5)]
    b = Builder()
    first = len(b.verts)
    for r in rings:
        b.verts += r
    for j in range(len(rings) - 1):
        for i in range(4):
            a, c = first + j * 4 + i, first + j * 4 + (i + 1) % 4
            b.faces.append((a, c, c + 4, a + 4))
    b.faces.append(tuple(first + i for i in range(4)))
    b.faces.append(tuple(first + 12 + i for i in range(4)))
    b.face_each_out(0, (0.0, 0.0, 0.0))
    b.write("ground-" + zone, smooth=False)


def build_rails(zone, post_every=2.6, height=0.75):
    """Wooden rails along both long sides of a strip: square posts and a beam on top, in metres."""
    sx, _, sz = ground_size(zone)
    b = Builder()
    x, reach = 0.5 * sx - 0.25, 0.5 * sz - 0.3
    count = max(1, round(2 * reach / post_every))
    for side in (-1, 1):
        for n in range(count + 1):
            z = -reach + n * 2 * reach / count
            b.box((side * x, height / 2, z), (0.08, height / 2, 0.08), same)
        b.box((side * x, height + 0.05, 0.0), (0.07, 0.05, reach + 0.08), same)
    b.write("rails-" + zone, smooth=False)


build_plain()
build_ice()
build_stone()
build_flame()
build_swirl()
build_island_rock()
build_island_top()
build_trunk()
build_crown()
for zone in ("arena", "arena-end", "bridge"):
    build_slab(zone)
build_rails("bridge")
