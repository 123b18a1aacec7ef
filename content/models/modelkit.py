# Shared pieces of the model scripts beside it (make_characters.py, make_props.py): the game's axes
# turned into Blender's, its Euler angles, its content files read, and its primitive shapes rounded.
# Not run on its own.

import json
import math
import re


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
