#!/usr/bin/env python3
"""Writes the bottle scene (the shooting range at the edge of town) and its effect templates.

    python3 tools/bottle_scene.py           # write content/scenes/bottle.json and the rest
    python3 tools/bottle_scene.py --check   # exit 1 when the committed files differ

The range: a shooting stand at z 17.6 facing +z over the prairie, a fence rail 4.4 m ahead
with the challenge's four bottles, each with its pre-cut pieces; a row of tin cans for the
practice counter; a loose bottle on a barrel that shatters when knocked and one that explodes
on K; a target board that flashes when something strikes it. The win panel leads on to the
story, back to the menu, to the range again, or, behind the fade, to the darts range. The orbit camera circles the
stand; the scope narrows its view and brings the rifle up, whose fire point shoots along the
camera's axis. The town's last buildings stand to the sides and behind.
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"

# The site's corner: the range is laid out in its own coordinates and moved here, so that the
# scope's fixed spot (x -35 to -34, z -11 to -10) is the stand's.
OX, OZ = -34.5, -27.6
STAND = (0, 0.3, 17.6)  # the orbit camera's target: the raised boards the player stands on
RAIL_Z = 26.0
SCOPE_Y = 1.75  # the scope's height: the rifle hangs 0.38 below it, at the bottles' middle
RAIL_TOP = 1.13  # top of the fence model's upper rail
BOTTLE_XS = [-1.05, -0.35, 0.35, 1.05]
BOTTLE_SCALE = 1.5
CAN_XS = [3.2, 3.6, 4.0, 4.4, 4.8]
# The rifle lies along its own -x with its top towards +z: the scope's fixed pose (Euler
# 270, 0, 90 under the camera) then points it along the camera's view, and the same rotation
# in the hand points it ahead of the player.
GUN_POSE = [270, 0, 90]
FIRE_POINT_ROT = [0, 270, 270]  # the inverse of the pose: the fire point looks along the view


def mesh(shape, material, **extra):
    return {"type": "MeshRenderer", "fields": {"mesh": shape, "sharedMaterials": [f"materials/{material}.json"]}, **extra}


def box_look(name, size, material, position=(0, 0, 0), rotation=None, shape="box"):
    o = {"name": name, "position": list(position), "scale": list(size), "components": [mesh(shape, material)]}
    if rotation:
        o["rotation"] = rotation
    return o


def model(name, path, position, rotation=(0, 0, 0), scale=None, collider=None, **kw):
    o = {"name": name, "position": list(position), "rotation": list(rotation),
         "components": [{"type": "ModelRenderer", "fields": {"model": f"models/{path}.json"}}]}
    if scale:
        o["scale"] = list(scale)
    if collider:
        o["components"].append({"type": "BoxCollider", "fields": collider})
    o.update(kw)
    return o


def rect(pos=(0, 0), size=(100, 30), amin=(0.5, 0.5), amax=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax),
                                                "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def full():
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}


def text(name, value, pos, size, font=28, color="#fff4dcff", tid=None, amin=(0.5, 0.5), amax=(0.5, 0.5)):
    t = {"type": "Text", "fields": {"text": value, "fontSize": font, "color": color}}
    if tid:
        t["id"] = tid
    return {"name": name, "components": [rect(pos, size, amin, amax), t]}


def button(name, label, pos, size, calls, color="#8a5a2bff", amin=(0.5, 0.5), amax=(0.5, 0.5), **kw):
    o = {"name": name, "components": [rect(pos, size, amin, amax), {"type": "Image", "fields": {"color": color}},
                                      {"type": "Button", "fields": {"onClick": calls}}],
         "children": [{"name": "Text", "components": [full(), {"type": "Text", "fields": {"text": label, "fontSize": 30}}]}]}
    o.update(kw)
    return o


def pieces_of(i):
    """Pre-cut shards of bottle i: a ring of curved glass, the neck and the base."""
    out = []
    shards = [(-0.04, 0.06, 0.0), (0.04, 0.06, 0.0), (0.0, 0.06, 0.04), (0.0, 0.06, -0.04),
              (-0.03, 0.16, 0.03), (0.03, 0.16, -0.03)]
    for k, (x, y, z) in enumerate(shards):
        out.append({"name": f"Shard{k + 1}", "layer": "TransparentFX", "position": [x, y, z],
                    "rotation": [0, 60 * k, 10], "scale": [0.05, 0.08, 0.012],
                    "components": [mesh("box", "bottle_glass"), {"type": "Rigidbody", "fields": {"mass": 0.6}},
                                   {"type": "BoxCollider"}]})
    out.append({"name": "Neck", "layer": "TransparentFX", "position": [0, 0.25, 0], "scale": [0.03, 0.08, 0.03],
                "components": [mesh("cylinder", "bottle_glass"), {"type": "Rigidbody", "fields": {"mass": 0.6}},
                               {"type": "BoxCollider"}]})
    out.append({"name": "Base", "layer": "TransparentFX", "position": [0, 0.01, 0], "scale": [0.08, 0.02, 0.08],
                "components": [mesh("cylinder", "bottle_glass"), {"type": "Rigidbody", "fields": {"mass": 0.8}},
                               {"type": "BoxCollider"}]})
    return out


def challenge_bottle(i, x):
    return {
        "name": f"Bottle{i + 1}", "tag": "Bottle", "layer": "BottleLayer",
        "position": [x, RAIL_TOP, RAIL_Z], "scale": [BOTTLE_SCALE] * 3,
        "components": [
            {"type": "BottleBreakerScript", "fields": {"wholeBottle": f"#whole{i}", "piecesParent": f"#pieces{i}"}},
            # A trigger: rays and touches find it, while the flying pieces pass through it.
            {"type": "BoxCollider", "fields": {"size": [0.1, 0.3, 0.1], "center": [0, 0.15, 0], "isTrigger": True}},
        ],
        "children": [
            {"name": "Whole", "id": f"whole{i}", "components": [{"type": "ModelRenderer", "fields": {"model": "models/bottle.json"}}]},
            {"name": "Pieces", "id": f"pieces{i}", "active": False, "children": pieces_of(i)},
        ],
    }


def can(i, x):
    return {"name": f"Can{i + 1}", "layer": "BottleLayer", "position": [x, 0.62, RAIL_Z + 0.6], "scale": [0.07, 0.12, 0.07],
            "components": [mesh("cylinder", "tin"), {"type": "BoxCollider", "fields": {"isTrigger": True}},
                           {"type": "BottleTarget", "fields": {"breakEffect": "templates/can_burst.json"}}]}


def at(x, y, z):
    return [x + OX, y, z + OZ]


def world():
    objs = []
    # The pad lies at the noise height of its first corner, 3.607 m: lowered to put it at 0.
    objs.append({"name": "Terrain", "position": at(0, -3.607, 0), "components": [{"type": "Terrain", "fields": {
        "size": [480, 480], "cellSize": 2, "heightScale": 12, "seed": 21, "featureSize": 180, "octaves": 4,
        "waterLevel": -50, "rockSlope": 38,
        "shapes": [
            {"kind": "pad", "points": [[-60, -40], [60, -40], [60, 70], [-60, 70]], "falloff": 25},
            {"kind": "road", "points": [[-8, -230], [-8, 8], [-30, 30]], "width": 5, "depth": 0.05, "falloff": 2},
            {"kind": "mesa", "points": [[40, 170], [90, 170], [90, 205], [40, 205]], "height": 22, "falloff": 8},
        ]}}]})
    # The town's last buildings, behind and beside the range.
    town = [
        model("Saloon", "saloon", (-22, 0, 6), (0, 90, 0)),
        model("House", "house", (-20, 0, -10), (0, 90, 0)),
        model("HouseWhite", "house_white", (18, 0, -6), (0, 270, 0)),
        model("WaterTower", "water_tower", (16, 0, 10)),
        model("Barn", "barn", (26, 0, 30), (0, 250, 0)),
        model("Wagon", "wagon", (-9, 0, 12), (0, 30, 0)),
        model("HitchingPost", "hitching_post", (-5, 0, 14)),
        model("Trough", "trough", (-5, 0, 12.8)),
    ]
    objs.append({"name": "Town", "position": at(0, 0, 0), "children": town})
    prairie = [
        model("Cactus1", "cactus", (-12, 0, 40)), model("Cactus2", "cactus", (9, 0, 48)),
        model("Cactus3", "cactus_small", (-4, 0, 33)), model("Cactus4", "cactus_small", (14, 0, 36)),
        model("Rock1", "rock", (-16, 0, 55)), model("Rock2", "rock", (20, 0, 62), (0, 40, 0)),
        model("DeadTree", "dead_tree", (-26, 0, 44)), model("Tumble", "hay_bale", (6, 0, 27), (0, 20, 0)),
        model("Pine1", "pine", (-40, 0, 70)), model("Pine2", "pine", (36, 0, 80)),
    ]
    objs.append({"name": "Prairie", "position": at(0, 0, 0), "children": prairie})
    return objs


def range_objects():
    rng = {"name": "Range", "position": at(0, 0, 0), "children": [
        {"name": "Stand", "id": "stand", "position": list(STAND), "children": [
            box_look("Boards", (2.4, 0.3, 2.0), "world_wood", (0, -0.15, 0)),
        ]},
        {"name": "Fence", "position": [0, 0, RAIL_Z], "components": [
            {"type": "ModelRenderer", "fields": {"model": "models/fence.json"}},
            {"type": "BoxCollider", "fields": {"size": [6, 0.1, 0.1], "center": [0, 1.08, 0]}}]},
        {"name": "LowFence", "position": [4, 0, RAIL_Z + 0.6], "components": [
            {"type": "ModelRenderer", "fields": {"model": "models/fence_low.json"}}]},
        {"name": "Bottles", "children": [challenge_bottle(i, x) for i, x in enumerate(BOTTLE_XS)]},
        {"name": "Cans", "children": [can(i, x) for i, x in enumerate(CAN_XS)]},
        # A bottle-tagged jar on a layer the rifle's ray does not see: shots pass through it.
        {"name": "Decoy", "tag": "Bottle", "layer": "TransparentFX", "position": [-2.2, RAIL_TOP, RAIL_Z],
         "components": [{"type": "BoxCollider", "fields": {"size": [0.14, 0.3, 0.14], "center": [0, 0.15, 0], "isTrigger": True}},
                        {"type": "ModelRenderer", "fields": {"model": "models/bottle.json"}}]},
        # A loose bottle on a barrel: knocked off its place it shows its pieces.
        {"name": "Barrel", "position": [-3.6, 0, RAIL_Z - 1.0], "components": [
            {"type": "ModelRenderer", "fields": {"model": "models/barrel.json"}},
            {"type": "BoxCollider", "fields": {"size": [0.6, 0.9, 0.6], "center": [0, 0.45, 0]}}],
         "children": [
            {"name": "LooseBottle", "tag": "Bottle", "layer": "BottleLayer", "position": [0, 0.9, 0], "components": [
                {"type": "BottleDamage", "fields": {"parents": "#looseWhole", "Parentpieces": "#loosePieces",
                                                    "brokenBottleTemplate": "templates/broken_bottle.json",
                                                    "breakSound": "audio/glass_break.json"}},
                {"type": "BoxCollider", "fields": {"size": [0.1, 0.3, 0.1], "center": [0, 0.15, 0], "isTrigger": True}}],
             "children": [
                {"name": "Whole", "id": "looseWhole", "components": [{"type": "ModelRenderer", "fields": {"model": "models/bottle.json"}}]},
                {"name": "Pieces", "id": "loosePieces", "active": False, "children": [
                    {"name": "Shard", "position": [0.03, 0.03, 0], "rotation": [0, 0, 80], "scale": [0.05, 0.08, 0.012], "components": [mesh("box", "bottle_glass")]},
                    {"name": "Base", "position": [0, 0.01, 0], "scale": [0.08, 0.02, 0.08], "components": [mesh("cylinder", "bottle_glass")]}]}]}]},
        # A bottle on a crate that bursts into a thrown copy on K.
        {"name": "Crate", "position": [-4.6, 0, RAIL_Z - 0.4], "components": [
            {"type": "ModelRenderer", "fields": {"model": "models/crate.json"}},
            {"type": "BoxCollider", "fields": {"size": [0.8, 0.8, 0.8], "center": [0, 0.4, 0]}}],
         "children": [
            {"name": "KBottle", "position": [0, 0.8, 0], "components": [
                {"type": "Bottle", "fields": {"brokenBottleTemplate": "templates/broken_bottle.json"}},
                {"type": "ModelRenderer", "fields": {"model": "models/bottle.json"}}]}]},
        # A target board that flashes the effect of its first ring still there when struck.
        {"name": "TargetBoard", "position": [-6.2, 0, RAIL_Z + 1.5], "components": [
            {"type": "ModelRenderer", "fields": {"model": "models/dart_target.json"}},
            {"type": "BoxCollider", "fields": {"size": [1.2, 1.2, 0.2], "center": [0, 1.3, 0]}},
            {"type": "PlayEffects", "fields": {"Targets": [f"#ring{k}" for k in range(4)],
                                               "particles": [f"#flash{k}" for k in range(4)]}}],
         "children": [{"name": f"Ring{k + 1}", "id": f"ring{k}", "position": [0, 1.3, -0.12]} for k in range(4)]
                     + [{"name": f"Flash{k + 1}", "id": f"flash{k}", "active": False, "position": [0, 1.3, -0.15],
                         "scale": [0.3 + 0.15 * k] * 3,
                         "components": [mesh("sphere", "effect_flash"), {"type": "ParticleEffect", "fields": {"duration": 0.5}}]}
                        for k in range(4)]},
        {"name": "Marks", "children": [
            # Where the scope camera waits while the scope is off, and where it looks from.
            {"name": "ScopeRest", "position": [0, SCOPE_Y, 12.6 - OZ]},
            {"name": "ScopeSpot", "position": [0, SCOPE_Y, -10 - OZ]}]},
    ]}
    return rng


def player():
    return {"name": "Player", "id": "player", "tag": "Player", "layer": "Player", "position": at(-1.7, 0.3, STAND[2]),
            "components": [{"type": "ModelRenderer", "fields": {"model": "models/cowboy.json"}}],
            "children": [
                {"name": "Hand", "id": "hand", "position": [0.3, 1.1, 0.35], "rotation": GUN_POSE, "children": [rifle()]}]}


def rifle():
    return {"name": "Rifle", "id": "rifle", "children": [
        box_look("Barrel", (0.025, 0.9, 0.025), "gun_metal", (-0.55, 0, 0), [0, 0, 90], "cylinder"),
        box_look("Body", (0.35, 0.06, 0.08), "gun_metal", (-0.05, 0, 0)),
        box_look("Scope", (0.04, 0.3, 0.04), "gun_metal", (-0.1, 0, 0.07), [0, 0, 90], "cylinder"),
        box_look("Stock", (0.4, 0.06, 0.12), "world_wood", (0.3, 0, -0.03), [0, 10, 0]),
        box_look("Grip", (0.05, 0.05, 0.12), "world_wood", (0.1, 0, -0.08)),
        {"name": "FirePoint", "id": "firePoint", "position": [-1.0, 0, 0], "rotation": FIRE_POINT_ROT},
    ]}


def camera():
    # The orbit camera circles the stand; the scope camera, on while the scope is up, stands at
    # the scope's spot above the stand and looks down the range.
    return [
        {"name": "ScopeCamera", "id": "scopeCamera", "tag": "MainCamera", "active": False, "position": at(0, SCOPE_Y, 12.6),
         "components": [{"type": "Camera", "id": "scopeCam", "fields": {"farClipPlane": 600, "backgroundColor": "#8fb6d8ff"}}]},
        {"name": "Camera", "id": "camera", "position": at(0, 1.8, 12.6),
         "components": [
             {"type": "Camera", "id": "cam", "fields": {"farClipPlane": 600, "backgroundColor": "#8fb6d8ff"}},
             {"type": "CameraDragController", "fields": {"target": "#stand"}},
         ]},
    ]


def gun():
    return {"name": "Gun", "components": [
        {"type": "SimpleCameraZoom", "id": "zoom", "fields": {"cam": "#scopeCam", "gunModel": "#rifle", "gunFire": "#scope",
                                                              "Player": "#player", "normalY": SCOPE_Y}},
        {"type": "ShootController", "fields": {
        "firePoint": "#firePoint", "gunfireParticle": "templates/gunfire.json", "impactParticle": "templates/impact_dust.json",
        "aimPointer": "#pointer", "aim": "#crosshair", "raycastDistance": 100,
        "raycastLayerMask": ["Default", "BottleLayer", "Terrain"],
        "minX": OX - 1.5, "maxX": OX + 1.5, "minZ": OZ + RAIL_Z - 0.2, "maxZ": OZ + RAIL_Z + 0.2, "targetY": 1.35}}]}


def managers():
    return [
        {"name": "GameManager", "components": [{"type": "BottleGameManager", "fields": {
            "totalBottles": len(BOTTLE_XS), "winPanel": "#win", "levelrewardText": "#reward", "TotalGameCoins": "#winCoins",
            "LevelNumber": "#winLevel", "TotalCurrency": "#hudCoins"}}]},
        {"name": "Practice", "components": [{"type": "BottleChallengeManager", "fields": {
            "totalBottles": len(CAN_XS), "challengeText": "#cansText", "challengeCompleteUI": "#cansDone"}}]},
        {"name": "Fade", "components": [{"type": "LevelManagerWithFade", "fields": {
            "Objective": "#objective", "fadePanel": "#fadeImage", "fadeDuration": 1, "loadingScreen": "#loading"}}]},
    ]


def canvas():
    # Four buttons across: restart, next (the story), the darts range beside it (through the
    # fade controller, which fades out and loads "NewLevel"), and home.
    win = {"name": "WinPanel", "id": "win", "components": [rect((0, 0), (880, 470)), {"type": "Image", "fields": {"color": "#f3e3c3f0"}}],
           "children": [
               text("Title", "Range cleared!", (0, 170), (700, 70), 48, "#3b2a1aff"),
               text("LevelLabel", "Level", (-120, 95), (200, 50), 30, "#3b2a1aff"),
               text("Level", "", (120, 95), (200, 50), 34, "#3b2a1aff", "winLevel"),
               text("RewardLabel", "Reward", (-120, 40), (200, 50), 30, "#3b2a1aff"),
               text("Reward", "", (120, 40), (200, 50), 34, "#3b2a1aff", "reward"),
               text("CoinsLabel", "Coins", (-120, -15), (200, 50), 30, "#3b2a1aff"),
               text("Coins", "", (120, -15), (200, 50), 34, "#3b2a1aff", "winCoins"),
               button("RestartButton", "Restart", (-318, -150), (196, 80), [{"target": "#gm", "call": "BottleGameManager.RestartLevel"}]),
               button("NextButton", "Next", (-106, -150), (196, 80), [{"target": "#gm", "call": "BottleGameManager.NextLevel"}], "#4f7a2bff"),
               button("DartsButton", "Darts range", (106, -150), (196, 80),
                      [{"target": "#fadeCtl", "call": "LevelManagerWithFade.BottleNext"}], "#4f7a2bff"),
               button("HomeButton", "Home", (318, -150), (196, 80), [{"target": "#gm", "call": "BottleGameManager.OnHome"}]),
           ]}
    scope = {"name": "Scope", "id": "scope", "components": [full()], "children": [
        {"name": "Ring", "components": [rect((0, 0), (700, 700)), {"type": "Image", "fields": {"color": "#10101060", "raycastTarget": False}}]},
        # Lowered to where the rifle, 0.38 below the scope, meets the fence rail.
        {"name": "Crosshair", "id": "crosshair", "components": [rect((0, -50), (420, 420))], "children": [
            {"name": "H", "components": [rect((0, 0), (420, 2)), {"type": "Image", "fields": {"color": "#101010ff", "raycastTarget": False}}]},
            {"name": "V", "components": [rect((0, 0), (2, 420)), {"type": "Image", "fields": {"color": "#101010ff", "raycastTarget": False}}]}]},
        text("Hint", "Space: fire", (0, 60), (400, 40), 26, "#fff4dcff", None, (0.5, 0), (0.5, 0)),
        button("BackButton", "Back", (-110, 110), (180, 90),
               [{"target": "#zoom", "call": "SimpleCameraZoom.ToggleZoom"},
                {"target": "#scopeCamera", "call": "GameObject.SetActive", "arg": False},
                {"target": "#zoomButton", "call": "GameObject.SetActive", "arg": True}], "#3b2a1acc", (1, 0), (1, 0)),
    ]}
    hud = {"name": "HUD", "components": [full()], "children": [
        text("CoinsLabel", "Coins", (-190, -40), (140, 44), 28, "#fff4dcff", None, (1, 1), (1, 1)),
        text("Coins", "", (-80, -40), (120, 44), 30, "#ffd24aff", "hudCoins", (1, 1), (1, 1)),
        text("Cans", "", (130, -40), (220, 44), 26, "#fff4dcff", "cansText", (0, 1), (0, 1)),
        button("ZoomButton", "Scope", (-110, 110), (180, 90),
               [{"target": "#zoom", "call": "SimpleCameraZoom.ToggleZoom"},
                {"target": "#scopeCamera", "call": "GameObject.SetActive", "arg": True},
                {"target": "#zoomButton", "call": "GameObject.SetActive", "arg": False}], "#3b2a1acc", (1, 0), (1, 0), id="zoomButton"),
        {"name": "Objective", "id": "objective", "components": [rect((0, -60), (640, 64), (0.5, 1), (0.5, 1)),
                                                                {"type": "Image", "fields": {"color": "#3b2a1acc"}}],
         "children": [text("Text", "Break the four bottles on the fence", (-20, 0), (560, 50), 28),
                      button("CloseButton", "X", (290, 0), (50, 50), [{"target": "#fadeCtl", "call": "LevelManagerWithFade.crossObj"}])]},
        {"name": "CansDone", "id": "cansDone", "active": False, "components": [rect((130, -90), (260, 44), (0, 1), (0, 1)),
                                                                              {"type": "Image", "fields": {"color": "#4f7a2bcc"}}],
         "children": [text("Text", "All cans down!", (0, 0), (240, 40), 26)]},
    ]}
    return {"name": "Canvas", "layer": "UI", "components": [{"type": "Canvas"}, full()], "children": [
        hud, scope, win,
        {"name": "Loading", "id": "loading", "active": False, "components": [full(), {"type": "Image", "fields": {"color": "#3b2a1aff"}}],
         "children": [text("Text", "Loading...", (0, 0), (600, 60), 36)]},
        {"name": "FadePanel", "id": "fadePanel", "active": False,
         "components": [full(), {"type": "Image", "id": "fadeImage", "fields": {"color": "#00000000", "raycastTarget": False}}]},
    ]}


def scene():
    objs = camera() + [player(), gun(),
                       {"name": "AimPointer", "id": "pointer", "layer": "Ignore Raycast", "position": at(0, 1.35, RAIL_Z),
                        "scale": [0.05, 0.05, 0.05], "components": [mesh("sphere", "aim_red")]}]
    mgr = managers()
    mgr[0]["id"] = "gm"
    mgr[2]["id"] = "fadeCtl"
    objs += mgr
    objs += world()
    objs.append(range_objects())
    objs.append(canvas())
    return {"objects": objs}


def effect(name, material, scale, seconds):
    return {"object": {"name": name, "scale": [scale] * 3,
                       "components": [mesh("sphere", material), {"type": "ParticleEffect", "fields": {"duration": seconds}}]}}


MATERIALS = {
    "bottle_glass": "#2f7a3fd0",
    "tin": "#9aa0a6ff",
    "effect_flash": "#ffd24aff",
    "effect_dust": "#c8a878ff",
    "aim_red": "#e02020ff",
    "gun_metal": "#2b2b30ff",
}


def broken_bottle():
    pieces = []
    for k in range(5):
        pieces.append({"name": f"Piece{k + 1}", "id": f"p{k}", "position": [0.02 * (k - 2), 0.05 + 0.04 * k, 0],
                       "rotation": [0, 70 * k, 15], "scale": [0.05, 0.07, 0.012],
                       "components": [mesh("box", "bottle_glass"), {"type": "Rigidbody", "fields": {"mass": 0.6}},
                                      {"type": "BoxCollider"}]})
    return {"object": {"name": "BrokenBottle", "layer": "TransparentFX",
                       "components": [{"type": "BrokenBottle", "fields": {"pieces": [f"#p{k}" for k in range(5)]}}],
                       "children": pieces}}


def files():
    out = {
        "scenes/bottle.json": ("// The bottle scene, written by tools/bottle_scene.py: the shooting range at the edge of town.\n", scene()),
        "templates/gunfire.json": ("// The rifle's muzzle flash.\n", effect("Gunfire", "effect_flash", 0.12, 0.2)),
        "templates/impact_dust.json": ("// A puff where a shot strikes.\n", effect("Impact", "effect_dust", 0.15, 0.6)),
        "templates/can_burst.json": ("// A tin can knocked away: a flash where it stood.\n", effect("CanBurst", "effect_flash", 0.18, 0.4)),
        "templates/broken_bottle.json": ("// A broken bottle's thrown pieces.\n", broken_bottle()),
        "audio/glass_break.json": ("// The breaking glass of a knocked bottle (no recording yet: its length only).\n",
                                   {"type": "AudioClip", "fields": {"length": 0.6}}),
    }
    for name, colour in MATERIALS.items():
        out[f"materials/{name}.json"] = ("", {"type": "Material", "fields": {"color": colour}})
    return {k: head + json.dumps(v, indent=1) + "\n" for k, (head, v) in out.items()}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, body in files().items():
        path = CONTENT / rel
        if check:
            if not path.exists() or path.read_text() != body:
                stale.append(rel)
        else:
            path.write_text(body)
    if stale:
        print("out of date (run tools/bottle_scene.py):", ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
