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

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from modelkit import euler_matrix, grid_faces, read_json, shape_point, to_blender  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
if not os.path.isdir(os.path.join(ROOT, "content", "prefabs")):
    ROOT = os.getcwd()


def find(node, name):
    if node.get("name") == name:
        return node
    for child in node.get("children", []):
        found = find(child, name)
        if found:
            return found
    return None


def renderer_of(node):
    return next(c for c in node["components"] if c["type"] == "SkinnedMeshRenderer")


def bone_place(root, path):
    """The position and turn of the bone at `path` below `root`, in root's space."""
    node, pos, turns = root, (0.0, 0.0, 0.0), []
    for name in [p for p in path.split("/") if p]:
        node = next(c for c in node.get("children", []) if c["name"] == name)
        local = node.get("position", [0, 0, 0])
        for t in reversed(turns):
            local = t(local)
        pos = tuple(pos[k] + local[k] for k in range(3))
        turns.append(euler_matrix(node.get("rotation", [0, 0, 0])))
    def place(p):
        for t in reversed(turns):
            p = t(p)
        return tuple(pos[k] + p[k] for k in range(3))
    return place


class Builder:
    def __init__(self):
        self.verts, self.faces = [], []

    def piece(self, kind, size, offset, rotation, place, around, along, roundness=0.35, bump=None):
        turn = euler_matrix(rotation)
        first = len(self.verts)
        for j in range(along + 1):
            for i in range(around):
                p = shape_point(kind, i / around, j / along, roundness)
                if bump:
                    s = bump(i, j, around, along)
                    p = (p[0] * s, p[1] * s, p[2] * s)
                p = (p[0] * size[0], p[1] * size[1], p[2] * size[2])
                p = turn(p)
                self.verts.append(place(tuple(offset[k] + p[k] for k in range(3))))
        self.faces += grid_faces(first, around, along)

    def lathe(self, profile, size, place, around):
        """A turned piece: `profile` (radius, height) from the bottom's centre to the top's, in
        units of `size`, swept around y."""
        first = len(self.verts)
        for r, y in profile:
            for i in range(around):
                theta = 2 * math.pi * i / around
                p = (r * math.cos(theta) * size[0], y * size[1], r * math.sin(theta) * size[2])
                self.verts.append(place(p))
        self.faces += grid_faces(first, around, len(profile) - 1)

    def box(self, centre, half, place):
        """A plain box, its faces wound as grid_faces winds them."""
        first = len(self.verts)
        for n in range(8):
            corner = [centre[k] + (half[k] if (n >> k) & 1 else -half[k]) for k in range(3)]
            self.verts.append(place(tuple(corner)))
        for axis in range(3):
            for side in (0, 1):
                ring = [n for n in range(8) if ((n >> axis) & 1) == side]
                a, b, c, d = ring[0], ring[1], ring[3], ring[2]
                quad = [first + a, first + b, first + c, first + d]
                pa, pb, pc = (self.verts[q] for q in quad[:3])
                u = [pb[k] - pa[k] for k in range(3)]
                v = [pc[k] - pa[k] for k in range(3)]
                n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
                out = sum(n[k] * (self.verts[quad[0]][k] - place(tuple(centre))[k]) for k in range(3))
                # grid_faces' quads turn the other way round their outward normal.
                self.faces.append(tuple(quad) if out < 0 else tuple(reversed(quad)))

    def write(self, name, smooth):
        bpy.ops.wm.read_factory_settings(use_empty=True)
        mesh = bpy.data.meshes.new(name)
        mesh.from_pydata([to_blender(v) for v in self.verts], [], self.faces)
        mesh.update()
        for poly in mesh.polygons:
            poly.use_smooth = smooth
        body = bpy.data.objects.new(name, mesh)
        bpy.context.scene.collection.objects.link(body)
        out = os.path.join(ROOT, "content", "models", name + ".glb")
        bpy.ops.export_scene.gltf(filepath=out, export_format="GLB", export_skins=False, export_animations=False,
                                  export_yup=True, export_apply=False, export_materials="NONE")
        print("wrote", out, len(self.verts), "vertices", len(self.faces), "faces")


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
