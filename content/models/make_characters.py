# Makes the enemies' skinned bodies: one smooth mesh per skin over the bones of its rig.
# Run from the repository root:  blender -b -P content/models/make_characters.py
# It reads each skin prefab (content/prefabs/skins/NAME.json) for its bones and the pieces of its
# body, and writes content/models/NAME.glb. The .glb files are committed; the game never needs
# Blender.
#
# Everything is authored in the game's own axes (x right, y up, z forward, left-handed) and turned
# into Blender's (right-handed, z up) on the way in, so that after the exporter's y-up conversion
# and the game's mirror of x on loading, every vertex lands where it was authored.

import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from modelkit import euler_matrix, grid_faces, read_json, shape_point, to_blender  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(bpy.data.filepath or __file__), "..", ".."))
if not os.path.isdir(os.path.join(ROOT, "content", "prefabs")):
    ROOT = os.getcwd()
SKINS = ["humanoid", "humanoid-stocky", "boss", "boss-stocky"]
# Segments around and along each piece: low enough to keep the low-poly look.
AROUND, ALONG = 10, 8
# How far from a joint its two bones share the skin. [Units: share of the piece's thickness]
BLEND = 1.2


def bone_tree(node, parent_pos, parent_name, out):
    pos = node.get("position", [0, 0, 0])
    world = tuple(parent_pos[i] + pos[i] for i in range(3))
    out[node["name"]] = {"pos": world, "parent": parent_name}
    for child in node.get("children", []):
        bone_tree(child, world, node["name"], out)


def build(skin):
    prefab = read_json(os.path.join(ROOT, "content", "prefabs", "skins", skin + ".json"))
    character = next(c for c in prefab["children"] if c["name"] == "Character")
    renderer = next(c for c in character["components"] if c["type"] == "SkinnedMeshRenderer")
    bones = {}
    for child in character.get("children", []):
        bone_tree(child, (0.0, 0.0, 0.0), None, bones)

    verts, faces, owners = [], [], []
    pieces = []
    for part in renderer["m_parts"]:
        name = part["Bone"].split("/")[-1]
        kind = part.get("Mesh", "Box")
        size = part.get("Size", [1, 1, 1])
        offset = part.get("Offset", [0, 0, 0])
        turn = euler_matrix(part.get("Rotation", [0, 0, 0]))
        head = bones[name]["pos"]
        # Limbs a little longer than the pieces they replace, so neighbours overlap at the joints.
        stretch = 1.12 if kind == "Capsule" else 1.06
        first = len(verts)
        rows = ALONG + 1
        for j in range(rows):
            for i in range(AROUND):
                p = shape_point(kind, i / AROUND, j / ALONG)
                p = (p[0] * size[0], p[1] * size[1] * stretch, p[2] * size[2])
                p = turn(p)
                verts.append(tuple(head[k] + offset[k] + p[k] for k in range(3)))
                owners.append(name)
        faces += grid_faces(first, AROUND, ALONG)
        pieces.append((name, max(size[0], size[2])))

    thickness = dict(pieces)
    weights = []
    for p, owner in zip(verts, owners):
        w = {owner: 1.0}
        # Near the joint at the piece's own bone, share with the parent; near a child's joint,
        # share with the child: the skin bends smoothly instead of opening a gap.
        for name, bone in bones.items():
            if name == owner:
                parent = bone["parent"]
                if parent in thickness:
                    d = math.dist(p, bone["pos"]) / (BLEND * thickness[owner])
                    if d < 1.0:
                        w[parent] = w.get(parent, 0.0) + (1.0 - d) ** 2
            elif bone["parent"] == owner and name in thickness:
                d = math.dist(p, bone["pos"]) / (BLEND * thickness[name])
                if d < 1.0:
                    w[name] = w.get(name, 0.0) + (1.0 - d) ** 2
        weights.append(w)

    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene

    arm_data = bpy.data.armatures.new(skin + "-rig")
    arm = bpy.data.objects.new("Rig", arm_data)
    scene.collection.objects.link(arm)
    bpy.context.view_layer.objects.active = arm
    bpy.ops.object.mode_set(mode="EDIT")
    edit = {}
    for name, bone in bones.items():
        b = arm_data.edit_bones.new(name)
        head = bone["pos"]
        b.head = to_blender(head)
        # Every bone points straight up the game's y, so its rest turn is none.
        b.tail = to_blender((head[0], head[1] + 0.08, head[2]))
        edit[name] = b
    for name, bone in bones.items():
        if bone["parent"]:
            edit[name].parent = edit[bone["parent"]]
            edit[name].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")

    mesh = bpy.data.meshes.new(skin)
    mesh.from_pydata([to_blender(v) for v in verts], [], faces)
    mesh.update()
    for poly in mesh.polygons:
        poly.use_smooth = True
    body = bpy.data.objects.new("Body", mesh)
    scene.collection.objects.link(body)
    for name in bones:
        body.vertex_groups.new(name=name)
    for index, w in enumerate(weights):
        total = sum(w.values())
        for name, value in w.items():
            body.vertex_groups[name].add([index], value / total, "REPLACE")
    body.parent = arm
    modifier = body.modifiers.new("Rig", "ARMATURE")
    modifier.object = arm

    out = os.path.join(ROOT, "content", "models", skin + ".glb")
    bpy.ops.export_scene.gltf(filepath=out, export_format="GLB", export_skins=True, export_animations=False,
                              export_yup=True, export_apply=False, export_materials="NONE")
    print("wrote", out, len(verts), "vertices", len(faces), "faces")


for name in SKINS:
    build(name)
