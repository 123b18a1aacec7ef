# Shared pieces of the model scripts beside it (make_characters.py, make_props.py, make_world.py):
# the game's axes turned into Blender's, its Euler angles, its content files read, its primitive
# shapes rounded, and a builder of rigid models written as .glb beside this file. Not run on its own.

import json
import math
import os
import re

MODELS = os.path.dirname(os.path.abspath(__file__))


def to_blender(p):
    x, y, z = p
    return (-x, -z, y)


def read_json(path):
    text = open(path, encoding="utf-8").read()
    text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("//"))
    text = re.sub(r",(\s*[\]}])", r"\1", text)
    return json.loads(text)


def euler_matrix(deg):
    # Turns z, then x, then y, as the game applies Euler angles.
    ax, ay, az = (math.radians(a) for a in deg)
    def rx(v):
        x, y, z = v
        return (x, y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax))
    def ry(v):
        x, y, z = v
        return (x * math.cos(ay) + z * math.sin(ay), y, -x * math.sin(ay) + z * math.cos(ay))
    def rz(v):
        x, y, z = v
        return (x * math.cos(az) - y * math.sin(az), x * math.sin(az) + y * math.cos(az), z)
    return lambda v: ry(rx(rz(v)))


def shape_point(kind, u, v, roundness=0.35):
    """A point of the unit piece (the game's primitive of that kind, rounded), u around, v along."""
    theta = 2 * math.pi * u
    phi = math.pi * v
    sx, sy, sz = math.sin(phi) * math.cos(theta), -math.cos(phi), math.sin(phi) * math.sin(theta)
    if kind == "Box":
        # A rounded box: the sphere pushed out towards the cube's corners.
        f = lambda c: math.copysign(abs(c) ** roundness, c)
        return (0.5 * f(sx), 0.5 * f(sy), 0.5 * f(sz))
    if kind == "Capsule":
        # Diameter 1, 2 tall: the sphere split at its equator and pulled apart.
        return (0.5 * sx, 0.5 * sy + math.copysign(0.5, sy), 0.5 * sz)
    return (0.5 * sx, 0.5 * sy, 0.5 * sz)


def grid_faces(first, around, along):
    """The quads joining rings of `around` points, `along` + 1 rings from index `first`."""
    faces = []
    for j in range(along):
        for i in range(around):
            a = first + j * around + i
            b = first + j * around + (i + 1) % around
            # Counter-clockwise seen from outside, as glTF wants its front faces.
            faces.append((a, b, b + around, a + around))
    return faces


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


def _cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def _unit(v):
    length = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / length for c in v)


class Builder:
    """A rigid model in the game's axes, written as content/models/NAME.glb."""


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

    def lathe(self, profile, size, place, around, jitter=None, turn=0.0):
        """A turned piece: `profile` (radius, height) from the bottom's centre to the top's, in
        units of `size`, swept around y. `jitter(i, j)` scales the radius of point i of ring j
        (for rugged shapes); `turn` (a share of one step) offsets every other ring's points."""
        first = len(self.verts)
        for j, (r, y) in enumerate(profile):
            for i in range(around):
                theta = 2 * math.pi * (i + turn * (j % 2)) / around
                k = jitter(i, j) if jitter else 1.0
                p = (r * k * math.cos(theta) * size[0], y * size[1], r * k * math.sin(theta) * size[2])
                self.verts.append(place(p))
        self.faces += grid_faces(first, around, len(profile) - 1)
        self.face_out(len(self.faces) - around * (len(profile) - 1))

    def tube(self, path, radius, place, around, loop=False):
        """A tube of `radius(t)` along `path(t)`, t from 0 to 1 in 24 steps; closed at both
        ends by shrinking to a point, or, for a `loop` (a path that ends where it starts), its
        last ring laid on its first."""
        steps = 24
        first = len(self.verts)
        centres = [path(n / steps) for n in range(steps + 1)]
        for n in range(steps + 1):
            if loop:
                a, b = centres[(n - 1) % steps], centres[(n + 1) % steps]
            else:
                a, b = centres[max(n - 1, 0)], centres[min(n + 1, steps)]
            t = _unit([b[k] - a[k] for k in range(3)])
            side = _unit(_cross(t, (0.0, 1.0, 0.0)) if abs(t[1]) < 0.9 else _cross(t, (1.0, 0.0, 0.0)))
            up = _cross(side, t)
            r = radius(n / steps) if loop or 0 < n < steps else 0.0
            for i in range(around):
                theta = 2 * math.pi * i / around
                p = [centres[n][k] + r * (math.cos(theta) * side[k] + math.sin(theta) * up[k]) for k in range(3)]
                self.verts.append(place(tuple(p)))
        self.faces += grid_faces(first, around, steps)
        self.face_out(len(self.faces) - around * steps, along_path=(first, around, steps + 1))

    def face_out(self, first_face, along_path=None):
        """Turns the faces from `first_face` on outward: each faces away from the middle of its
        piece (for a tube, from the middle of its ring), as grid_faces winds a rounded piece."""
        faces = self.faces[first_face:]
        if not faces:
            return
        if along_path:
            start, around, rings = along_path
            def middle(f):
                ring = (f[0] - start) // around
                pts = self.verts[start + ring * around:start + (ring + 1) * around]
                return [sum(p[k] for p in pts) / around for k in range(3)]
        else:
            used = {i for f in faces for i in f}
            c = [sum(self.verts[i][k] for i in used) / len(used) for k in range(3)]
            middle = lambda f: c
        score = 0.0
        for f in faces:
            pa, pb, pc = (self.verts[q] for q in f[:3])
            n = _cross([pb[k] - pa[k] for k in range(3)], [pc[k] - pa[k] for k in range(3)])
            m = middle(f)
            score += sum(n[k] * (pa[k] - m[k]) for k in range(3))
        # Seen from outside, grid_faces' quads turn against their outward normal.
        if score > 0:
            self.faces[first_face:] = [tuple(reversed(f)) for f in faces]

    def face_each_out(self, first_face, centre):
        """Turns each face from `first_face` on away from `centre` (for a convex piece)."""
        for k in range(first_face, len(self.faces)):
            f = self.faces[k]
            pa, pb, pc = (self.verts[q] for q in f[:3])
            n = _cross([pb[c] - pa[c] for c in range(3)], [pc[c] - pa[c] for c in range(3)])
            if sum(n[c] * (pa[c] - centre[c]) for c in range(3)) > 0:
                self.faces[k] = tuple(reversed(f))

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
        import bpy
        bpy.ops.wm.read_factory_settings(use_empty=True)
        mesh = bpy.data.meshes.new(name)
        mesh.from_pydata([to_blender(v) for v in self.verts], [], self.faces)
        mesh.update()
        for poly in mesh.polygons:
            poly.use_smooth = smooth
        body = bpy.data.objects.new(name, mesh)
        bpy.context.scene.collection.objects.link(body)
        out = os.path.join(MODELS, name + ".glb")
        bpy.ops.export_scene.gltf(filepath=out, export_format="GLB", export_skins=False, export_animations=False,
                                  export_yup=True, export_apply=False, export_materials="NONE")
        print("wrote", out, len(self.verts), "vertices", len(self.faces), "faces")
