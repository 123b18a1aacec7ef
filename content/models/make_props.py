# Makes the rigid models: the first-person hand and the obstacles.
# Run from the repository root:  blender -b -P content/models/make_props.py
# Each model is built from the primitive parts its prefab keeps as the fallback (the parts of the
# SkinnedMeshRenderer that draws it), so it fills the same place: the hand from
# content/prefabs/player.json (its fingers split into four rounded ones), each obstacle from
# content/prefabs/obstacles/NAME.json. It writes content/models/NAME.glb; the .glb files are
# committed and the game never needs Blender. Axes as in make_characters.py.

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from modelkit import Builder, bone_place, find, read_json, renderer_of  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
if not os.path.isdir(os.path.join(ROOT, "content", "prefabs")):
    ROOT = os.getcwd()


def build_part(node, name, fingers=False):
    """The model drawn by `node`'s renderer, in that node's space, from its primitive parts."""
    b = Builder()
    for part in renderer_of(node)["m_parts"]:
        kind, size = part.get("Mesh", "Box"), part.get("Size", [1, 1, 1])
        offset, rotation = part.get("Offset", [0, 0, 0]), part.get("Rotation", [0, 0, 0])
        place = bone_place(node, part.get("Bone", ""))
        if fingers:
            # Four rounded fingers across the block, index (towards the thumb, -x) to little
            # finger, their roots sunk into the palm and their tips inside the block.
            width = size[0] / 4
            back = -0.5 * size[2] - 0.03
            for n, reach in enumerate([0.96, 1.0, 0.95, 0.8]):
                length = size[2] * reach + 0.03
                x = -0.5 * size[0] + width * (n + 0.5)
                b.piece("Capsule", (width * 0.94, length / 2 - width * 0.25, size[1]),
                        (offset[0] + x, offset[1], offset[2] + back + length / 2), (90, 0, 0), place, 10, 8)
        else:
            b.piece(kind, size, offset, rotation, place, 14, 10, roundness=0.5)
    b.write(name, smooth=True)


def build_hand():
    player = read_json(os.path.join(ROOT, "content", "prefabs", "player.json"))
    build_part(find(player, "InnerHand"), "hand")
    build_part(find(player, "Fingers"), "hand-fingers", fingers=True)
    build_part(find(player, "Thumb"), "hand-thumb")


def the_part(node):
    part = renderer_of(node)["m_parts"][0]
    return part.get("Size", [1, 1, 1])


def build_rock(node, name, seed):
    """A faceted rock inside the ellipsoid the fallback sphere fills."""
    size = the_part(node)
    around, along = 9, 6
    def bump(i, j, around, along):
        if j in (0, along):
            return 0.9
        h = math.sin(seed * 12.9898 + i * 78.233 + j * 37.719) * 43758.5453
        return 0.84 + 0.16 * (h - math.floor(h))
    b = Builder()
    b.piece("Sphere", size, (0, 0, 0), (0, 0, 0), lambda p: p, around, along, bump=bump)
    b.write(name, smooth=False)


def build_barrel(node, name):
    """A wooden barrel in the fallback cylinder: bellied staves, two hoops, flat lids."""
    size = the_part(node)
    r_end, r_mid, hoop = 0.42, 0.5, 0.02
    profile = [(0.0, -0.5), (r_end, -0.5)]
    for y in (-0.42, -0.3, -0.15, 0.0, 0.15, 0.3, 0.42):
        r = r_end + (r_mid - r_end) * (1 - (y / 0.5) ** 2)
        if abs(abs(y) - 0.3) < 1e-6:
            profile += [(r - 0.01, y - 0.03), (r + hoop - 0.02, y - 0.03), (r + hoop - 0.02, y + 0.03), (r - 0.01, y + 0.03)]
        else:
            profile.append((r, y))
    profile += [(r_end, 0.5), (r_end - 0.04, 0.47), (0.0, 0.47)]
    b = Builder()
    b.lathe(profile, size, lambda p: p, 14)
    b.write(name, smooth=False)


def build_crate(node, name):
    """A wooden crate in the fallback box: a panel on each side framed by edge beams."""
    size = the_part(node)
    half = [0.5 * s for s in size]
    beam = 0.14 * min(size)
    b = Builder()
    b.box((0, 0, 0), [h - 0.05 * min(size) for h in half], lambda p: p)
    for axis in range(3):
        for sa in (-1, 1):
            for sb in (-1, 1):
                centre, extent = [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]
                others = [k for k in range(3) if k != axis]
                extent[axis] = half[axis]
                for k, sgn in zip(others, (sa, sb)):
                    centre[k] = sgn * (half[k] - beam / 2)
                    extent[k] = beam / 2
                b.box(centre, extent, lambda p: p)
    b.write(name, smooth=False)


def build_obstacles():
    path = lambda n: os.path.join(ROOT, "content", "prefabs", "obstacles", n + ".json")
    rock = read_json(path("rock"))
    build_rock(find(rock, "Body"), "rock", 1.0)
    build_rock(find(rock, "Boulder"), "boulder", 2.0)
    build_barrel(find(read_json(path("barrels")), "Barrel0"), "barrel")
    build_crate(find(read_json(path("crates")), "Crate0"), "crate")


build_hand()
build_obstacles()
