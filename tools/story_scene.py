#!/usr/bin/env python3
"""Writes the story scene and its level data from the layout below.

    python3 tools/story_scene.py           # write content/scenes/story.json and the rest
    python3 tools/story_scene.py --check   # exit 1 when the committed files differ

The story world is about 1 km across: the town in the middle (sheriff's office, saloon,
houses), ranches, the railway with its station, the river with the wooden bridge, the bear's
woods, the race track, and mesas between them. The eighteen level zones lie along one route
in level order; each zone's children keep the roles the level controller relies on:
child 0 the route target (with a minimap item), child 1 the objective object (for levels 6
and 10 to 16 the parent of the route target), children 2 and 3 the player and horse poses of
levels 10 to 16, zone 1's and zone 7's route targets as child 2, zone 17's two rival racers
as children 1 and 2.
"""
import json
import pathlib
import sys

# The scene's larger set pieces live in their own files; each adds its objects to the scene.
import story_bear
import story_race
import story_talk

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"

# Where each story level happens, in level order along the route (x, z), metres.
ZONES = [
    ("Saloon bandits", (-30, 40)),
    ("Sheriff's office", (32, 30)),
    ("Kart and buggy", (110, 20)),
    ("Bear's woods", (300, -120)),
    ("Train robbery", (330, 90)),
    ("The girl's ranch", (230, 230)),
    ("Ranch raid", (80, 300)),
    ("North pass", (-80, 330)),
    ("Wooden bridge", (-200, 250)),
    ("River camp", (-300, 140)),
    ("Mesa lookout", (-360, -20)),
    ("Canyon hideout", (-300, -180)),
    ("Station", (-150, -300)),
    ("Railway camp", (0, -360)),
    ("South ranch", (150, -330)),
    ("Dry creek", (250, -260)),
    ("Outlaw fort", (380, -320)),
    ("Race track", (420, -40)),
]

# Spawned enemies per level: how many (the kill counts of the next issue's rules).
ENEMIES = [3, 2, 2, 0, 3, 3, 4, 2, 2, 2, 2, 5, 2, 1, 3, 3, 2, 0]

ZONES_WITH_POSES = range(10, 17)

# The bandits standing in the zones of the counted levels (4 to 16), which no step of those
# levels spawns: (waiting in the zone from the start, under the zone's child 1). Child 1 comes
# on with the level: at its cutscene's end (4), with the set-up (5, 6, and 10 to 16, whose
# child 1 stays on), after the bridge's cutscene (8), and at level 7 after the first fight's
# cutscene, whose end pays nothing (the routine's counter is 0), so a second pair comes on to
# be fought. Level 6 has one more than its four kills.
PLACED = {4: (0, 3), 5: (0, 3), 6: (0, 5), 7: (2, 2), 8: (0, 2), 9: (2, 0), 10: (0, 2), 11: (0, 5),
          12: (0, 2), 13: (0, 1), 14: (0, 3), 15: (0, 3), 16: (0, 2)}
# Level 7's second pair comes from behind, across the pass.
SECOND_PAIR_OFFSET = (0, -18)
CUTSCENE_SECONDS = 3

# Where a level's enemies stand, from its zone's centre (x, z): in the open, away from the
# buildings, far enough (18 m and more) that they wait until the player comes for them.
ENEMY_OFFSET = {1: (0, -18), 5: (-12, 18)}

# The sheriff's office: its door (the building's Door part, turned 180 degrees with it) faces
# south onto the street at z = 41.
SHERIFF_OFFICE = (30, 45)
SHERIFF_DOOR = (30, 41)
KART = (115, 15)
BRIDGE = (-200, 232)
# The buggy's pick-up, and where it is parked at the end of level 2 (the hand-over to the
# missions): a short drive east of the kart.
BUGGY_PICKUP = (100, 30)
BUGGY_PARKING = (135, 52)


def rect(pos=(0, 0), size=(200, 60), anchor=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                               "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def full_rect():
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}


def text(name, value, pos=(0, 0), size=(400, 50), font=28, oid=None):
    t = {"type": "Text", "fields": {"text": value, "fontSize": font, "color": "#3b2a1aff"}}
    if oid:
        t["id"] = oid
    return {"name": name, "components": [rect(pos, size), t]}


def button(name, label, call, pos=(0, 0), size=(220, 70), anchor=(0.5, 0.5), extra=None):
    calls = [{"target": "#lm", "call": "LevelManager." + c} for c in ([call] if isinstance(call, str) else call)]
    if extra:
        calls += extra
    return {"name": name, "components": [rect(pos, size, anchor), {"type": "Image", "fields": {"color": "#4f7a2bff"}},
                                         {"type": "Button", "fields": {"onClick": calls}}],
            "children": [{"name": "Label", "components": [full_rect(), {"type": "Text", "fields": {
                "text": label, "fontSize": 24, "color": "#f4e2c4ff"}}]}]}


def panel(name, oid, title, children, active=False, size=(700, 420)):
    return {"name": name, "id": oid, "active": active, "components": [
        rect((0, 0), size), {"type": "Image", "fields": {"color": "#e8d2a6ee"}}],
        "children": [text("Title", title, (0, size[1] / 2 - 50), (size[0] - 40, 60), 36)] + children}


def model(name, path, pos, rot=(0, 0, 0), collider=None, extra=None):
    o = {"name": name, "position": [pos[0], 0, pos[1]], "rotation": list(rot),
         "components": [{"type": "ModelRenderer", "fields": {"model": "models/" + path + ".json"}}]}
    if collider:
        o["components"].append({"type": "BoxCollider", "fields": {"size": list(collider),
                                                                 "center": [0, collider[1] / 2, 0]}})
    if extra:
        o["components"] += extra
    return o


def marker(name, pos, minimap=False, oid=None):
    o = {"name": name, "position": list(pos)}
    if oid:
        o["id"] = oid
    if minimap:
        o["components"] = [{"type": "MinimapItem", "fields": {"color": [0.9, 0.2, 0.1, 1]}}]
    return o


def bandits(n, offset, first=1):
    """Story bandits standing in a row across the way, offset (x, z) from their parent."""
    ox, oz = offset
    side = 1 if oz >= 0 else -1
    return [{"template": "templates/story_enemy_%d.json" % (1 + k % 2), "name": "Bandit%d" % (first + k),
             "position": [ox + 8 * (k - (n - 1) / 2), 0, oz + side * 3 * (k % 2)]} for k in range(n)]


def zone(i):
    title, (x, z) = ZONES[i]
    # The stage set-ups of levels 7 to 9 route to their own zone's target (Level8Zone to
    # Level10Zone, counted from 1 as the player sees the levels).
    target = marker("Target", (0, 0, 0), minimap=True, oid="zone%dTarget" % i if i in (7, 8, 9) else None)
    if i == 6 or i in ZONES_WITH_POSES:
        # Zones 10 to 16 keep it on: their set-ups route into it and nothing switches it on.
        objective = {"name": "Objective", "active": i in ZONES_WITH_POSES,
                     "children": [marker("Target", (0, 0, 12), minimap=True)]}
    elif i == 17:
        objective = model("RacerOne", "horse_black", (-4, 6))
    else:
        objective = {"name": "Objective", "active": False, "children": [marker("Post", (0, 0, 4))]}
    children = [target, objective]
    if i in ZONES_WITH_POSES:
        children += [marker("PlayerPose", (-3, 0, -6)), marker("HorsePose", (-5, 0, -6))]
    elif i == 1:
        dx, dz = SHERIFF_DOOR[0] - x, SHERIFF_DOOR[1] - z
        children.append(marker("SheriffDoor", (dx, 0, dz - 1), minimap=True))
    elif i == 7:
        children.append(marker("PassStart", (-10, 0, -20), minimap=True))
    elif i == 17:
        children.append(model("RacerTwo", "horse_white", (4, 6)))
    elif i == 3:
        # Zone 3 routes to child 0 and then child 1: the bear's den lies in the woods.
        objective["children"][0]["position"] = [20, 0, 30]
    children += zone_volumes(i, x, z)
    if i in PLACED:
        waiting, later = PLACED[i]
        ox, oz = ENEMY_OFFSET.get(i, (0, 18))
        children += bandits(waiting, (ox, oz))
        objective["children"] += bandits(later, SECOND_PAIR_OFFSET if waiting else (ox, oz), waiting + 1)
    return {"name": "LevelZone%02d" % i, "id": "zone%d" % i, "position": [x, 0, z],
            "active": False, "children": children}


def volume(name, tag, pos, size):
    """A trigger volume the rider sets off (the story controller's Player dispatches its tag)."""
    # On "Ignore Raycast", as every invisible volume here is: shots and the camera pass it.
    return {"name": name, "tag": tag, "layer": "Ignore Raycast", "position": [pos[0], 0, pos[1]], "components": [
        {"type": "BoxCollider", "fields": {"size": [size[0], 4, size[1]], "center": [0, 2, 0], "isTrigger": True}}]}


def zone_volumes(i, x, z):
    """The scripted volumes of a level zone, after the children with fixed roles."""
    if i in (0, 1):
        # Riding up to the zone starts its cutscene (and gets the rider off the horse).
        out = [volume("ZoneStart", "Zone", (0, 0), (8, 8))]
        if i == 1:
            # The door zone just outside the sheriff's door: on foot it opens both doors.
            out.append(volume("DoorZone", "Zone1", (SHERIFF_DOOR[0] - x, SHERIFF_DOOR[1] - 1.3 - z), (3, 2.6)))
        return out
    if i == 2:
        # The kart with the explosives, and the parking place of the buggy.
        kx, kz = KART
        px, pz = BUGGY_PARKING
        parking = marker("BuggyParking", (px - x, 0, pz - z), minimap=True, oid="buggyPark")
        parking["children"] = [volume("ParkingZone", "BuggyParked", (0, 0), (6, 6))]
        return [volume("KartZone", "RoundZoneRed", (kx - x, kz - z + 4), (8, 6)), parking]
    if i == 4:
        return [volume("TrainZone", "Train1Zone", (0, -4), (14, 8))]
    if i == 8:
        bx, bz = BRIDGE
        # The bridge has no deck to stand on: riders wade the river under it, so the volume
        # reaches down into the river's bed.
        v = volume("BridgeZone", "Woodenbridge", (bx - x, bz - z), (10, 8))
        v["position"][1] = -3
        v["components"][0]["fields"].update({"size": [10, 7, 8], "center": [0, 3.5, 0]})
        return [v]
    return []


def cutscene(name, oid, focus, skip_call=None, first_child_player=True, seconds=CUTSCENE_SECONDS):
    fx, fz = focus
    player = {"type": "CutscenePlayer", "fields": {"duration": seconds, "tracks": [{"target": "#" + oid + "Cam", "keys": [
        {"time": 0, "position": [fx - 25, 12, fz - 25], "rotation": [20, 45, 0]},
        {"time": seconds, "position": [fx - 8, 5, fz - 12], "rotation": [12, 35, 0]}]}]}}
    cam = {"name": "Camera", "id": oid + "Cam", "position": [fx - 25, 12, fz - 25],
           "components": [{"type": "Camera", "fields": {"farClipPlane": 800}}]}
    children = []
    if first_child_player:
        children.append({"name": "Timeline", "components": [player]})
        comps = []
    else:
        comps = [player]
    children.append(cam)
    if skip_call:
        children.append({"name": "SkipCanvas", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 5}}, full_rect()],
                         "children": [button("SkipButton", "Skip", skip_call, (-120, -60), (180, 60), (1, 1))]})
    return {"name": name, "id": oid, "active": False, "components": comps, "children": children}


def enemy_template(n):
    """A story bandit: armed (the enemy controller's hooks idle, chase it along the navigation
    mesh and fire inside 10 m), and its death applies the story's kill rules."""
    return {"object": {"name": "StoryEnemy%d" % n, "tag": "CurrentLevelEnemy", "layer": "Enemy", "components": [
        {"type": "Rigidbody", "fields": {"isKinematic": True}},
        {"type": "CapsuleCollider", "id": "body", "fields": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]}},
        {"type": "CharacterHealth", "fields": {"health": 100, "OnDeath": [
            {"target": "#death", "call": "EnemyScript.EnemyDied"}, {"target": "#anim", "call": "Animator.Play", "arg": "Dead"}]}},
        {"type": "EnemyScript", "id": "death", "fields": {"collider": "#body"}},
        {"type": "ModelRenderer", "fields": {"model": "models/bandit_%d.json" % n}},
        {"type": "NavAgent", "fields": {"speed": 5, "stoppingDistance": 0.5}},
        {"type": "Animator", "id": "anim", "fields": {"controller": "data/story_enemy_animator.json"}},
        {"type": "EnemyShooting", "fields": {"bullet": "templates/enemy_bullet.json", "shootPoint": "#muzzle",
                                             "flash": "templates/story_muzzle_flash.json"}},
        {"type": "MinimapItem", "fields": {"color": [0.85, 0.1, 0.1, 1]}}],
        "children": [{"name": "RouteMark", "position": [0, 1, 0]},
                     {"name": "ShootPoint", "id": "muzzle", "position": [0.3, 1.35, 0.8]}]}}


def enemy_controller():
    """The armed enemies' controller (data/enemy_animator.json) with a state to fall in: a shot
    bandit drops on its back in half a second and lies there (no hooks, no way out) until the
    kill rules take its body away."""
    c = json.loads(strip_comments((CONTENT / "data/enemy_animator.json").read_text()))
    c["fields"]["states"].append({"name": "Dead", "clip": {"name": "dead", "length": 0.5, "loop": False, "tracks": [
        {"part": "Hips", "property": "rotation", "keys": [[0, 0, 0, 0], [0.5, -88, 0, 0]]},
        {"part": "Hips", "property": "position", "keys": [[0, 0, 0, 0], [0.5, 0, -0.78, 0]]}]}})
    return c


def muzzle_flash():
    """The flash at a gun's muzzle as it fires, in the story's gunfights: there for a few frames."""
    return {"object": {"name": "MuzzleFlash", "scale": [0.22, 0.22, 0.35], "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "sphere", "sharedMaterials": ["materials/effect_flash.json"]}},
        {"type": "ParticleEffect", "fields": {"duration": 0.08, "destroyWhenDone": True}}]}}


def level_asset(i):
    x, z = ZONES[i][1]
    n = ENEMIES[i]
    ox, oz = ENEMY_OFFSET.get(i, (0, 18))
    side = 1 if oz >= 0 else -1
    positions = [[x + ox + 8 * (k - (n - 1) / 2), 0, z + oz + side * 3 * (k % 2)] for k in range(n)]
    enemies = ["templates/story_enemy_1.json", "templates/story_enemy_2.json"] if n else []
    return {"type": "LevelScriptable", "fields": {"levelNumber": i, "enemies": enemies, "enemypositions": positions}}


def touch_controls():
    """The on-screen buttons for the named actions, as the riding HUD of every scene has them."""
    touch = [
        ("PlayerJump", "playerJump", "Jump", "jump", (-140, 50), True),
        ("PlayerSprint", "playerSprint", "Sprint", "sprint", (-230, 50), True),
        ("HorseJump", "horseJump", "Jump", "jump", (-140, 50), False),
        ("HorseSprint", "horseSprint", "Gallop", "sprint", (-230, 50), False),
        ("MountButton", "mountBtn", "Mount", "mount", (-50, 50), True),
        ("DismountButton", "dismountBtn", "Off", "dismount", (-50, 120), False),
        ("FireButton", "fireBtn", "Fire", "fire", (-140, 140), True),
        ("KickPunchButton", "kickBtn", "Punch", "fire", (-230, 140), False),
        ("HorseCalled", "horseCalled", "Call", "call_horse", (-50, 190), True),
    ]
    controls = []
    for name, oid, label, action, pos, active in touch:
        controls.append({"name": name, "id": oid, "active": active, "components": [
            rect(pos, (84, 60), (1, 0)), {"type": "Image", "fields": {"color": "#3b2a1a88"}},
            {"type": "ActionButton", "fields": {"action": action}}],
            "children": [{"name": "Label", "components": [full_rect(), {"type": "Text", "fields": {
                "text": label, "fontSize": 20, "color": "#f4e2c4ff"}}]}]})
    for name, action, pos in [("TouchForward", "move_forward", (140, 40)), ("TouchBack", "move_back", (140, -40)),
                              ("TouchLeft", "turn_left", (50, 0)), ("TouchRight", "turn_right", (230, 0))]:
        controls.append({"name": name, "components": [rect(pos, (84, 60), (0, 0.5)),
                         {"type": "Image", "fields": {"color": "#3b2a1a88"}}, {"type": "ActionButton", "fields": {"action": action}}]})
    return controls


def hud():
    controls = touch_controls()
    canvas1 = {"name": "HudCanvas", "id": "canvas1", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 1}}, full_rect()], "children": [
        {"name": "Coins", "components": [rect((-120, -240), (200, 50), (1, 1)), {"type": "Text", "id": "hudCoins", "fields": {"text": "0", "fontSize": 30, "color": "#3b2a1aff"}}]},
        {"name": "LevelNumber", "components": [rect((0, -40), (300, 50), (0.5, 1)), {"type": "Text", "id": "hudLevel", "fields": {"text": "1", "fontSize": 30, "color": "#3b2a1aff"}}]},
        button("PauseButton", "Pause", "Paused", (60, -40), (100, 60), (0, 1)),
        button("SkipLevelButton", "Skip level", "Skiplevel", (190, -40), (140, 60), (0, 1)),
        {"name": "WhistleButton", "id": "whistle", "components": [rect((-60, -110), (90, 60), (1, 1)), {"type": "Image", "fields": {"color": "#3b2a1a88"}}, {"type": "ActionButton", "fields": {"action": "call_horse"}}]},
        {"name": "TutorialHand", "id": "tutorialHand", "active": False, "components": [rect((-50, 230), (120, 80), (1, 0)), {"type": "Image", "fields": {"color": "#ffffffcc"}}, {"type": "Button", "fields": {"onClick": [{"target": "#lm", "call": "LevelManager.checktutorail"}]}}]},
    ]}
    canvas2 = {"name": "ControlsCanvas", "id": "canvas2", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 2}}, full_rect()], "children": [
        {"name": "MobileInputs", "id": "mobileInputs", "components": [full_rect()], "children": controls}]}
    panels = [
        panel("LevelCompletePanel", "completePanel", "Level complete", [
            text("RewardLabel", "Reward", (-120, 60), (220, 50)),
            text("Reward", "0", (120, 60), (220, 50), oid="rewardText"),
            text("TotalLabel", "Coins", (-120, 10), (220, 50)),
            text("Total", "0", (120, 10), (220, 50), oid="totalText"),
            text("LevelLabel", "Level", (-120, -40), (220, 50)),
            text("LevelNumber", "1", (120, -40), (220, 50), oid="completeLevel"),
            button("OkButton", "OK", "LevelCompleteOkBtn", (-130, -150)),
            button("ExtraCoinsButton", "+100 coins", "DoubleReward", (130, -150))]),
        panel("RewardPanel", "rewardPanel", "Reward", [button("CloseButton", "Close", "RewardCross", (0, -150))]),
        panel("PausePanel", "pausePanel", "Paused", [
            button("ResumeButton", "Resume", "Resume", (0, 60)),
            button("RestartButton", "Restart", "Restart", (0, -30)),
            button("HomeButton", "Home", "Home", (0, -120))]),
        panel("FailPanel", "failPanel", "Level failed", [
            button("RestartButton", "Restart", "Restart", (-130, -120)),
            button("HomeButton", "Home", "Home", (130, -120))]),
        panel("ObjectivePanel", "objectivePanel", "Objective", [
            text("Description", "", (0, 20), (640, 160), 26, oid="objectiveText"),
            button("OkButton", "OK", "OnObjectiveOk", (0, -150),
                   extra=[{"target": "#objectivePanel", "call": "GameObject.SetActive", "arg": False}])]),
        panel("ShopPanel", "shopPanel", "Outfit shop", [
            button("CloseButton", "Close", [], (0, -150), extra=[{"target": "#shopPanel", "call": "GameObject.SetActive", "arg": False}])]),
        panel("RateUsPanel", "rateUsPanel", "The end. Rate us?", [button("RateButton", "Rate", "rateusbtn", (0, -120))]),
        panel("RaceLostPanel", "raceLost", "Race lost", [
            text("Coins", "0", (0, 20), oid="failedCoins"), button("RestartButton", "Restart", "Restart", (0, -120))]),
        panel("Level1Message", "level1Message", "Ride to the saloon: bandits are in town", [button("OkButton", "OK", "TurnOffMsg1", (0, -120))], size=(700, 300)),
        panel("RecoverMessage", "recoverMsg", "You were knocked out. Get back at them!", [button("OkButton", "OK", "TurnOfRecovermsg", (0, -100))], size=(700, 280)),
        panel("BearObjective", "bearObjective", "Hunt down the bear", [], size=(600, 160)),
        panel("InfoMessage", "infoMessage", "Get off the horse to go through the doors", [], size=(700, 160)),
        panel("BuggyParkedInfo", "buggyParkedInfo", "The buggy is parked", [], size=(600, 160)),
        panel("ParkBuggyInfo", "parkBuggyInfo", "Park the buggy at the marker", [], size=(600, 160)),
        {"name": "ImgAfterCutScene", "id": "imgAfter", "active": False, "components": [full_rect(), {"type": "Image", "fields": {"color": "#000000ff"}}]},
        {"name": "LoadingScreen", "id": "loading", "active": False, "components": [full_rect(), {"type": "Image", "fields": {"color": "#3b2a1aff"}}],
         "children": [text("Label", "Loading...", (0, 0), (400, 60), 40)]},
    ]
    canvas3 = {"name": "PanelCanvas", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 3}}, full_rect()], "children": panels}
    starting = {"name": "StartingCanvas", "id": "startingCanvas", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 4}}, full_rect(), {"type": "Image", "fields": {"color": "#d9b77aff"}}],
                "children": [text("Title", "Story", (0, 0), (600, 90), 60)]}
    return [canvas1, canvas2, canvas3, starting]


def world():
    shapes = [{"kind": "pad", "points": [[-430, 380], [460, 380], [460, -400], [-430, -400]], "falloff": 40}]
    for pts in ([[-170, 120], [-130, 120], [-130, 80], [-170, 80]], [[160, -60], [200, -60], [200, -20], [160, -20]],
                [[-60, -220], [-20, -220], [-20, -180], [-60, -180]], [[300, 300], [340, 300], [340, 260], [300, 260]]):
        shapes.append({"kind": "mesa", "points": pts, "height": 16, "falloff": 6})
    route = [[x, z] for _, (x, z) in ZONES]
    shapes.append({"kind": "road", "points": route, "width": 6, "depth": 0.05, "falloff": 2})
    shapes.append({"kind": "road", "points": [[-420, -300], [460, -300]], "width": 4, "depth": 0.05, "falloff": 2})
    shapes.append({"kind": "river", "points": [[-500, 200], [-200, 230], [100, 160], [500, 180]], "width": 12, "depth": 2.5, "falloff": 3})
    objs = [{"name": "Terrain", "position": [0, -7.3, 0], "components": [{"type": "Terrain", "fields": {
        "size": [1000, 1000], "cellSize": 4, "heightScale": 14, "seed": 11, "featureSize": 260, "octaves": 4,
        "waterLevel": -50, "rockSlope": 38, "shapes": shapes}}]}]
    town = [("saloon", (-30, 20), (0, 180, 0)), ("sheriff_office", SHERIFF_OFFICE, (0, 180, 0)), ("house", (-60, 0), (0, 90, 0)),
            ("house_white", (60, 0), (0, 270, 0)), ("barn", (70, 300), (0, 0, 0)), ("house", (240, 240), (0, 0, 0)),
            ("station", (-150, -310), (0, 0, 0)), ("water_tower", (-130, -310), (0, 0, 0)), ("tent", (-300, 150), (0, 0, 0)),
            ("tipi", (-310, 130), (0, 0, 0)), ("hitching_post", (-20, 30), (0, 90, 0)), ("trough", (-15, 30), (0, 0, 0))]
    props = []
    for k, (m, (x, z), r) in enumerate(town):
        props.append(model("%s_%d" % (m, k), m, (x, z), r, collider=(8, 5, 8) if m in ("saloon", "sheriff_office", "house", "house_white", "barn", "station") else None))
        if m == "sheriff_office":
            props[-1]["components"].append({"type": "Animator", "id": "leftDoor", "fields": {"controller": "models/door_animator.json"}})
    for k in range(24):
        x, z = 300 + (k % 6) * 12 - 30, -150 + (k // 6) * 14
        props.append(model("pine_%d" % k, "pine", (x, z)))
    for k in range(16):
        props.append(model("cactus_%d" % k, "cactus" if k % 2 else "rock", (-380 + k * 50, 100 - (k * 37) % 180)))
    for k in range(20):
        props.append(model("track_%d" % k, "track", (-400 + k * 45, -300), (0, 90, 0)))
    props.append(model("Bridge", "bridge", (-200, 232)))
    objs.append({"name": "World", "children": props})
    return objs


def local_to_world(origin, yaw, local):
    """A point given in the frame of an object at origin (x, z) turned yaw degrees (0 or 180)."""
    sign = -1 if yaw == 180 else 1
    return (origin[0] + sign * local[0], local[1], origin[1] + sign * local[2])


def buggy():
    """The buggy at its pick-up: driven like the test world's, mounted inside its trigger."""
    return {"name": "Buggy", "components": [
        {"type": "Mount", "fields": {"MountPoint": "#buggySeat", "DismountOffset": [-1.6, 0, 0]}},
        {"type": "MountMotor", "fields": {"stats": {"name": "Buggy", "walkSpeed": 1.5, "trotSpeed": 3.5, "canterSpeed": 6, "topSpeed": 10,
                                                    "acceleration": 2.5, "brake": 6, "jumpSpeed": 0},
                                          "turnScale": 0.55, "canJump": False,
                                          "shape": {"radius": 0.9, "halfLength": 1.7, "height": 1.5, "stepHeight": 0.3, "maxSlope": 25}}},
        {"type": "BoxCollider", "fields": {"size": [1.8, 1.0, 3.2], "center": [0, 0.9, 0]}},
        {"type": "ModelRenderer", "fields": {"model": "models/buggy.json"}}], "children": [
        {"name": "Seat", "id": "buggySeat", "position": [0, 0.75, -0.3]},
        {"name": "MountZone", "layer": "Ignore Raycast", "components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 5], "center": [0, 1, 0], "isTrigger": True}},
                                             {"type": "MountTrigger"}]}]}


def scene():
    objs = []
    objs.append({"name": "Camera", "id": "camera", "tag": "MainCamera", "position": [-12, 3, 6], "rotation": [15, 180, 0],
                 "components": [{"type": "Camera", "fields": {"farClipPlane": 900}}, {"type": "FollowCamera"}]})
    player = json.loads(strip_comments((CONTENT / "templates/player.json").read_text()))["object"]
    player.update({"id": "player", "position": [-5, 0, -5], "rotation": [0, 0, 0]})
    # The rider can be shot (a bandit's aimed shot arcs onto him inside its attack band) and shoots back: the gun
    # helps the aim by a few degrees, as a key or a thumb turns the rider only roughly.
    player["components"] = [{"type": "Rigidbody", "fields": {"isKinematic": True}},
                            {"type": "CapsuleCollider", "fields": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]}},
                            {"type": "Rider", "fields": {"StoredMount": "#horse"}}, {"type": "FootMotor"}, {"type": "PlayerControl"}, {"type": "Player"},
                            {"type": "CharacterHealth", "fields": {"health": 500, "maxHealth": 500,
                                                                   "OnDeath": [{"target": "#lm", "call": "LevelManager.GameEnd"}]}},
                            {"type": "WeaponManager", "fields": {"projectile": "templates/player_bullet.json", "firePoint": "#muzzle",
                                                                 "damage": 100, "aimAssist": 8, "aimRange": 40,
                                                                 "flash": "templates/story_muzzle_flash.json"}},
                            {"type": "Animator", "fields": {"controller": "models/person_animator.json"}}] + player["components"]
    player["children"].append({"name": "Muzzle", "id": "muzzle", "position": [0.25, 1.25, 0.5]})
    objs.append(player)
    horses = ["bay", "black", "palomino", "white"]
    objs.append({"name": "Horse", "id": "horse", "position": [-7, 0, -6], "components": [
        {"type": "Mount", "fields": {"MountPoint": "#seat", "DismountOffset": [-1.3, 0, 0]}},
        {"type": "MountMotor", "fields": {"catalog": "data/horses.json", "horseKey": "CurrentHorse"}},
        {"type": "ModelRenderer", "fields": {"model": "models/horse_bay.json", "partRenderers": ["#horseBodyR", "#horseManeR", "#horseTailR"]}},
        {"type": "Animator", "fields": {"controller": "models/horse_animator.json"}},
        {"type": "BoxCollider", "fields": {"size": [0.8, 1.1, 2.0], "center": [0, 1.15, 0]}}], "children": [
        {"name": "Seat", "id": "seat", "position": [0, 0.75, -0.1]},
        {"name": "MountZone", "layer": "Ignore Raycast", "components": [{"type": "BoxCollider", "fields": {"size": [3.5, 2, 4], "center": [0, 1, 0], "isTrigger": True}}, {"type": "MountTrigger"}]},
        {"name": "Body", "id": "horseBody", "components": [{"type": "SkinnedMeshRenderer", "id": "horseBodyR", "enabled": False, "fields": {"mesh": "box", "sharedMaterials": ["materials/horse_bay.json"]}}]},
        {"name": "Mane", "id": "horseMane", "components": [{"type": "SkinnedMeshRenderer", "id": "horseManeR", "enabled": False, "fields": {"mesh": "box", "sharedMaterials": ["materials/horse_bay.json"]}}]},
        {"name": "Tail", "id": "horseTail", "components": [{"type": "SkinnedMeshRenderer", "id": "horseTailR", "enabled": False, "fields": {"mesh": "box", "sharedMaterials": ["materials/horse_bay.json"]}}]}]})
    objs.append(model("Sheriff", "sheriff", (34, 40), (0, 200, 0)))
    objs[-1]["id"] = "sheriff"
    objs.append(model("Girl", "girl", (232, 236), extra=[{"type": "MinimapItem", "fields": {"color": [1, 0.6, 0.8, 1]}}]))
    objs[-1]["id"] = "girl"
    objs.append(model("KartExplosive", "kart", KART, extra=[{"type": "MinimapItem", "fields": {"color": [1, 0.5, 0.1, 1]}}]))
    objs[-1].update({"id": "kart", "tag": "Explosive", "children": [marker("RouteMark", (0, 1, 0))]})
    objs.append(marker("BuggyPickup", (BUGGY_PICKUP[0], 0, BUGGY_PICKUP[1]), minimap=True, oid="buggypos"))
    objs[-1]["children"] = [buggy()]
    objs.append(model("Train", "locomotive", (330, 80), (0, 90, 0)))
    objs[-1]["id"] = "train"
    objs.append(model("Bear", "bear", (320, -90)))
    objs[-1].update({"id": "bear", "active": False})
    # The sheriff's double door: the left wing is the office's own Door part (the office's
    # animator, in world()), the right one a wing hung beside it.
    office = local_to_world(SHERIFF_OFFICE, 180, (-1.65, 0.05, 4.02))
    objs.append({"name": "SheriffRightDoor", "position": list(office), "rotation": [0, 180, 0], "components": [
        {"type": "ModelRenderer", "fields": {"model": "models/door_wing.json"}},
        {"type": "Animator", "id": "rightDoor", "fields": {"controller": "models/door_animator.json"}}]})
    objs.append({"name": "Minimap", "components": [
        {"type": "RouteGuide", "id": "route", "fields": {"startPoint": "#player", "destinationPoint": "#zone0"}},
        {"type": "MinimapHighlighter", "id": "highlighter"}]})
    objs.append({"name": "Enemies", "id": "enemies"})
    zones = [zone(i) for i in range(18)]
    objs.append({"name": "LevelZones", "children": zones})
    cuts = [cutscene("Newlevlecutscene%02d" % i, "cut%d" % i, ZONES[i][1], "level3skiptaddbtn" if i == 2 else "skipAddbtn") for i in range(18)]
    cuts.append(cutscene("BearCutscene", "bearCut", ZONES[3][1], "Skipaddlevel4"))
    for i in range(5):
        cuts.append(cutscene("Cutscenesnew%d" % i, "cnew%d" % i, ZONES[7 + i // 2][1]))
    lcs = []
    for i in range(5):
        c = cutscene("LevelsCutscenes%d" % i, "lcs%d" % i, ZONES[min(10 + i, 12)][1], first_child_player=False)
        c["components"][0]["id"] = "lcsPlayer%d" % i
        c["components"][0]["fields"]["unscaledTime"] = True
        lcs.append(c)
    attack = cutscene("AttackCutscene", "attackCut", (40, 78), first_child_player=False)
    attack["components"].append({"type": "AttackCutSceneScript"})
    objs.append({"name": "Cutscenes", "children": cuts + lcs + [attack]})
    objs += hud()
    descriptions = ["Level %d: %s" % (i + 1, ZONES[i][0]) for i in range(18)]
    lm = {"type": "LevelManager", "id": "lm", "fields": {
        "Cutscenesnew": ["#cnew%d" % i for i in range(5)], "cutsceneno": 0,
        "levels": ["data/story/level_%02d.json" % i for i in range(18)],
        "LevelZone": ["#zone%d" % i for i in range(18)],
        "LevelEnimParent": "#enemies", "LevelEnimRenderer": "#highlighter",
        "Girl": "#girl", "KartExplosive": "#kart",
        "canvas1": "#canvas1", "canvas2": "#canvas2", "Player": "#player", "Sheriff": "#sheriff", "Camera": "#camera",
        "ImgAfterCutScene": "#imgAfter", "lvlFailPanel": "#failPanel", "Level1Message": "#level1Message",
        "RecoverMsg": "#recoverMsg", "startingCanvas": "#startingCanvas", "pausePanel": "#pausePanel",
        "someMinimapRoutes": "#route", "level_1_zone": "#zone0", "TutorialHand": "#tutorialHand",
        "buggyhasbeenParkedinfo": "#buggyParkedInfo", "bearleve4objective": "#bearObjective", "bearCutscene": "#bearCut",
        "Newlevlecutscene": ["#cut%d" % i for i in range(18)], "Leftdoor": "#leftDoor", "Rightdoor": "#rightDoor",
        "buggypos": "#buggypos", "parkedbuggLocation": "#buggyPark", "infobuggyparkedpannel": "#parkBuggyInfo",
        "Level8Zone": "#zone7Target", "Level9Zone": "#zone8Target", "Level10Zone": "#zone9Target", "bear": "#bear",
        "level11Failed": "#raceLost", "playerjump": "#playerJump", "playersprint": "#playerSprint",
        "Horsejump": "#horseJump", "Horsesprint": "#horseSprint", "hosrseloadingscreen": "#loading",
        "brownhorse": "#horse", "RateUsPannel": "#rateUsPanel", "mobilemount": "#mountBtn", "mobileInputs": "#mobileInputs",
        "mobiledismount": "#dismountBtn", "firebutton": "#fireBtn", "kickpunchbtn": "#kickBtn", "horsecalled": "#horseCalled",
        "train": "#train", "infomessage": "#infoMessage",
        "horseMaterail": ["materials/horse_%s.json" % h for h in horses],
        "horseManlowmateril": ["materials/horse_%s.json" % h for h in horses],
        "horsetailmaterial": ["materials/horse_%s.json" % h for h in horses],
        "horsebodylow": "#horseBody", "horseManlow": "#horseMane", "horseTail": "#horseTail",
        "HorseSprintBtn": "#horseSprint",
        "LevelsCutscenes": ["#lcsPlayer%d" % i for i in range(5)],
        "ObjectivePanel": "#objectivePanel", "LevelCompletePanel": "#completePanel", "ShopPanel": "#shopPanel",
        "LevelcompleteDescription": descriptions,
        "levelrewardText": "#rewardText", "TotalrewardText": "#totalText", "TotalGameCoins": "#hudCoins",
        "TotalGameCoinsFailed": "#failedCoins", "RewardPanel": "#rewardPanel", "CompleteLevelNumber": "#completeLevel",
        "whistleButton": "#whistle", "LevelNumberText": "#hudLevel",
        "weponhostler": [{"target": "#player", "call": "Rider.FindStoredMount"}, {"target": "#player", "call": "WeaponManager.Holster"}],
        "weaponaimevent": [{"target": "#player", "call": "WeaponManager.AimOff"}],
        "Dismount": [{"target": "#player", "call": "Rider.Dismount"}]}}
    objs.insert(0, {"name": "LevelManager", "components": [lm]})
    for part in (story_bear, story_race, story_talk):
        part.add(objs, zones, lm["fields"])
    return {"objects": objs + world()}


def strip_comments(t):
    return "\n".join(line for line in t.splitlines() if not line.lstrip().startswith("//"))


HEADER = "// Written by tools/story_scene.py from its layout; edit the tool, not this file.\n"


def outputs():
    out = {CONTENT / "scenes/story.json": scene()}
    for i in range(18):
        out[CONTENT / ("data/story/level_%02d.json" % i)] = level_asset(i)
    for n in (1, 2):
        out[CONTENT / ("templates/story_enemy_%d.json" % n)] = enemy_template(n)
    out[CONTENT / "templates/story_muzzle_flash.json"] = muzzle_flash()
    out[CONTENT / "data/story_enemy_animator.json"] = enemy_controller()
    return {p: HEADER + json.dumps(v, indent=1) + "\n" for p, v in out.items()}


def write_or_check(tool, files):
    """Writes a scene tool's files; with --check, names the committed ones that differ and
    returns 1 instead."""
    check = "--check" in sys.argv[1:]
    bad = []
    for path, body in files.items():
        if check:
            if not path.exists() or path.read_text() != body:
                bad.append(str(path.relative_to(ROOT)))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(body)
    if bad:
        print(tool + ": these files differ from what the tool writes (run it again): " + ", ".join(bad))
        return 1
    return 0


def main():
    return write_or_check("story_scene.py", outputs())


if __name__ == "__main__":
    sys.exit(main())
