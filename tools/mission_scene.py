#!/usr/bin/env python3
"""Writes the mission scene and its templates from the layout below.

    python3 tools/mission_scene.py           # write content/scenes/mission.json and the rest
    python3 tools/mission_scene.py --check   # exit 1 when the committed files differ

The mission scene is a stretch of prairie about 800 m across: the player starts at the
ranch gate in the middle; a road runs north to the hostage camp (mission 0), east to the
buggy's track (mission 1), south to the bomb in the rain (mission 2) and west to the outlaws'
hollow (mission 3). Each mission's objects sit under its level root, and only the current
root is switched on by the level handler. Level data are written inside the scene, as the
handler's `levels`, because they name the scene's spawn points, hostages and bomb.
"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import story_scene as S  # noqa: E402  (shared scene-building helpers)

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"

START = (0, 0)
# Each mission: its name, destination (x, z), where the player starts it, its countdown.
MISSIONS = [
    ("Hostage camp", (30, 150), (0, 10), 240),
    ("Buggy run", (180, 40), (12, 6), 180),
    ("Bomb in the rain", (-20, -150), (0, -10), 95.5),
    ("Outlaws' hollow", (-170, 30), (-10, 4), None),
]
OBJECTIVES = [
    "Ride north to the camp and free the three hostages",
    "Take the buggy east along the track to the marker",
    "Reach the bomb before the countdown ends",
    "Ride west to the hollow and take down the outlaws",
]
# Mission 3's enemies: three templates used in turn over five spawn points.
FIGHT_TEMPLATES = ["templates/mission_bandit_a.json", "templates/mission_bandit_b.json", "templates/mission_bandit_c.json"]
BOMB_GUARDS = ["templates/mission_bandit_a.json", "templates/mission_bandit_b.json"]
# Mission 2's barrels (template, (x, z)): before the ranch gate at (0, -6) and past its right
# end, each in a clear line of fire from where the rider starts at (0, -10).
BARRELS = [("templates/mission_barrel_safe.json", (-5.5, -7)), ("templates/mission_barrel_safe.json", (5.5, -7)),
           ("templates/mission_barrel_explosive.json", (9, -4))]


rect = S.rect
full_rect = S.full_rect


def text(name, value, pos=(0, 0), size=(400, 50), font=28, oid=None, color="#3b2a1aff"):
    t = {"type": "Text", "fields": {"text": value, "fontSize": font, "color": color}}
    if oid:
        t["id"] = oid
    return {"name": name, "components": [rect(pos, size), t]}


def call(target, op, arg=None):
    c = {"target": target, "call": op}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, label, calls, pos=(0, 0), size=(220, 70), anchor=(0.5, 0.5), oid=None, active=True):
    b = {"name": name, "active": active, "components": [rect(pos, size, anchor), {"type": "Image", "fields": {"color": "#4f7a2bff"}},
                                                        {"type": "Button", "fields": {"onClick": calls}}],
         "children": [{"name": "Label", "components": [full_rect(), {"type": "Text", "fields": {
             "text": label, "fontSize": 24, "color": "#f4e2c4ff"}}]}]}
    if oid:
        b["id"] = oid
    return b


def base_button(name, label, op, pos=(0, 0), **kw):
    return button(name, label, [call("#base", "LevelManagerMode2." + op)], pos, **kw)


def handler_button(name, label, op, pos=(0, 0), **kw):
    return button(name, label, [call("#handler", "LevelHandler." + op)], pos, **kw)


def panel(name, oid, title, children, active=False, size=(700, 420), components=None):
    return {"name": name, "id": oid, "active": active, "components": [
        rect((0, 0), size), {"type": "Image", "fields": {"color": "#e8d2a6ee"}}] + (components or []),
        "children": [text("Title", title, (0, size[1] / 2 - 50), (size[0] - 40, 60), 36)] + children}


def model(name, path, pos, rot=(0, 0, 0), oid=None, active=True, extra=None, collider=None):
    o = {"name": name, "position": list(pos), "rotation": list(rot), "active": active,
         "components": [{"type": "ModelRenderer", "fields": {"model": "models/" + path + ".json"}}]}
    if oid:
        o["id"] = oid
    if collider:
        o["components"].append({"type": "BoxCollider", "fields": {"size": list(collider), "center": [0, collider[1] / 2, 0]}})
    if extra:
        o["components"] += extra
    return o


def marker(name, pos, oid=None, minimap=None, rot=(0, 0, 0)):
    o = {"name": name, "position": list(pos), "rotation": list(rot)}
    if oid:
        o["id"] = oid
    if minimap:
        o["components"] = [{"type": "MinimapItem", "fields": {"color": minimap}}]
    return o


def at(x, z, y=0):
    return [x, y, z]


# ---- templates

def bandit_template(name, look):
    # The armed bandit of templates/bandit_armed.json (idle, chase on the navigation mesh, stand
    # and fire), in its own look, with its death bound to the enemy script that counts the
    # mission's kills: in mission 3 the third one down wins the mission.
    o = json.loads(strip_comments((CONTENT / "templates/bandit_armed.json").read_text()))["object"]
    o["name"] = name
    comps = []
    for c in o["components"]:
        c = dict(c)
        if c["type"] == "CapsuleCollider":
            c["id"] = "collider"
        elif c["type"] == "CharacterHealth":
            c["fields"] = dict(c.get("fields", {}), OnDeath=[{"target": "#enemy", "call": "EnemyScript.EnemyDied"}])
        elif c["type"] == "ModelRenderer":
            c["fields"] = dict(c["fields"], model="models/%s.json" % look)
        comps.append(c)
        if c["type"] == "CharacterHealth":
            comps.append({"type": "EnemyScript", "id": "enemy", "fields": {"collider": "#collider"}})
    comps.append({"type": "MinimapItem", "fields": {"color": [0.85, 0.1, 0.1, 1]}})
    o["components"] = comps
    return {"object": o}


def zone_template(name, pos):
    # A route zone: a tall box the rider passes through, with a post to ride at.
    return {"object": {"name": name, "position": list(pos), "components": [
        {"type": "BoxCollider", "fields": {"size": [8, 6, 8], "center": [0, 3, 0], "isTrigger": True}},
        {"type": "ZoneController"},
        {"type": "MinimapItem", "fields": {"color": [1, 0.8, 0.2, 1]}}],
        "children": [model("Post", "hitching_post", (0, 0, 0))]}}


def zone_path(level, k):
    return "templates/mission_zone_%d_%d.json" % (level, k)


# Route zones per mission: positions along the way to the destination.
ZONES = {
    0: [(10, 60), (24, 110)],
    # The buggy run has none: its finish trigger at the destination wins it, and a last route
    # zone there would run the generic completion on top.
    1: [],
    2: [],
    3: [(-90, 20)],
}


def bullet_template():
    # The player's shot: straight and fast, but slow enough against the fixed physics step
    # (0.6 m a step) that it cannot pass through a barrel or a bandit between two steps.
    return {"object": {"name": "PlayerBullet", "layer": "Player", "scale": [0.12, 0.12, 0.12], "components": [
        {"type": "Rigidbody", "fields": {"mass": 0.05, "useGravity": False}},
        {"type": "SphereCollider", "fields": {"radius": 0.5}},
        {"type": "MeshRenderer", "fields": {"mesh": "sphere"}},
        {"type": "Projectile", "fields": {"speed": 30, "lifetime": 3}}]}}


# ---- mission roots

def hostage_trigger(n, pos, oid, active, fields):
    f = {"ProgressBar": "#progressBar", "Trigger1": "#hostageTrigger1", "Trigger2": "#hostageTrigger2",
         "Trigger3": "#hostageTrigger3", "hostage1": "#hostageFigure1", "hostage2": "#hostageFigure2"}
    f.update(fields)
    return {"name": "Hostage%dTrigger" % n, "id": oid, "active": active, "position": list(pos), "components": [
        {"type": "CapsuleCollider", "fields": {"radius": 2.5, "height": 4, "center": [0, 2, 0], "isTrigger": True}},
        {"type": "Hostage", "id": oid + "H", "fields": f},
        {"type": "MinimapItem", "fields": {"color": [0.2, 0.6, 1, 1]}}]}


def level0():
    x, z = MISSIONS[0][1]
    pts = [(x - 8, z), (x, z + 6), (x + 8, z)]
    children = [
        {"name": "Trackers", "components": [{"type": "HostageRescueTracker", "fields": {"totalHostages": 3}}]},
        hostage_trigger(1, at(*pts[0]), "hostageTrigger1", True, {"ishostage1": True}),
        hostage_trigger(2, at(*pts[1]), "hostageTrigger2", False, {"ishostage2": True}),
        hostage_trigger(3, at(*pts[2]), "hostageTrigger3", False, {"ishostage3": True}),
        model("HostageFigure1", "girl", at(pts[0][0], pts[0][1] + 1.5), oid="hostageFigure1"),
        model("HostageFigure2", "sheriff", at(pts[1][0], pts[1][1] + 1.5), oid="hostageFigure2"),
        model("HostageFigure3", "cowboy", at(pts[2][0], pts[2][1] + 1.5), oid="hostageFigure3"),
        model("Tent", "tent", at(x - 14, z + 10)), model("Campfire", "campfire", at(x, z - 4)),
        model("Wagon", "wagon", at(x + 16, z + 8), (0, 30, 0)),
        {"name": "Hud", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 2}}, full_rect()], "children": [
            {"name": "RescueButton", "id": "rescueButton", "components": [
                rect((-380, 260), (200, 70), (1, 0)), {"type": "Image", "fields": {"color": "#2b5f7aff"}},
                {"type": "HoldRescueButton", "fields": {"ProgressBar": "#progressBar", "InfoPanel": "#infoPanel",
                                                        "progressText": "#progressText", "currentHostage": "#hostageTrigger3H"}}],
             "children": [{"name": "Label", "components": [full_rect(), {"type": "Text", "fields": {
                 "text": "Hold to untie", "fontSize": 22, "color": "#f4e2c4ff"}}]}]}]},
    ]
    return children


def level1():
    x, z = MISSIONS[1][1]
    return [
        marker("BuggySpawn", at(14, 8), oid="buggySpawn", rot=(0, 90, 0)),
        # The finish at the destination: the rider bringing the buggy in wins the run.
        {"name": "LevelCompleteTrigger", "id": "buggyFinish", "active": False, "position": at(x, z), "components": [
            {"type": "BoxCollider", "fields": {"size": [10, 4, 10], "center": [0, 2, 0], "isTrigger": True}},
            {"type": "CompleteTrigger"}],
         "children": [model("Flag", "hitching_post", (0, 0, 0))]},
        {"name": "Level2Cutscene", "id": "level2CutObj", "active": False, "components": [
            {"type": "CutscenePlayer", "id": "level2Cut", "fields": {"playOnAwake": False, "duration": 3, "tracks": [
                {"target": "#camera", "keys": [{"time": 0, "position": [14, 12, -10], "rotation": [30, 20, 0]},
                                               {"time": 3, "position": [20, 5, 0], "rotation": [15, 60, 0]}]}]}}]},
        model("Fence", "fence", at(x - 6, z + 10)), model("WaterTower", "water_tower", at(x + 12, z - 8)),
    ]


def level2():
    x, z = MISSIONS[2][1]
    return [
        {"name": "Trackers", "components": [{"type": "BombTracker", "fields": {"totalBombs": 1}},
                                            {"type": "Level3Controller", "fields": {
                                                "hostages": ["#bombHostage1", "#bombHostage2", "#bombHostage3"],
                                                "bombObject": "#bomb"}}]},
        {"name": "Bomb", "id": "bomb", "position": at(x, z), "components": [
            {"type": "BoxCollider", "fields": {"size": [6, 4, 6], "center": [0, 2, 0], "isTrigger": True}},
            {"type": "Bomb", "id": "bombB", "fields": {
                "defuseUI": "#defuseButton", "ProgressBar": "#progressBar", "HostageTrigger": "#bombHostageTrigger",
                "BombTrigger": "#bomb", "BombObject": "#bombModel",
                "Hostage1": "#bombHostage1", "Hostage2": "#bombHostage2", "Hostage3": "#bombHostage3"}},
            {"type": "MinimapItem", "fields": {"color": [1, 0.2, 0.1, 1]}}],
            "children": []},
        model("BombModel", "crate", at(x, z), oid="bombModel", collider=(0.8, 0.6, 0.8)),
        model("BombHostage1", "girl", at(x - 3, z + 3), oid="bombHostage1", active=False),
        model("BombHostage2", "sheriff", at(x, z + 4), oid="bombHostage2", active=False),
        model("BombHostage3", "cowboy", at(x + 3, z + 3), oid="bombHostage3", active=False),
        {"name": "HostageTrigger", "id": "bombHostageTrigger", "active": False, "position": at(x, z + 3), "components": [
            {"type": "CapsuleCollider", "fields": {"radius": 3, "height": 4, "center": [0, 2, 0], "isTrigger": True}},
            {"type": "Hostage", "fields": {"ProgressBar": "#progressBar", "Trigger3": "#bombHostageTrigger", "ishostage3": True}}]},
        # A stray steer wanders the bomb site: an animal walking onto the bomb sets it off safely too.
        {"name": "StrayCattle", "tag": "Animal", "position": at(x + 25, z - 15), "components": [
            {"type": "Rigidbody", "fields": {"isKinematic": True}},
            {"type": "BoxCollider", "fields": {"size": [0.9, 1.4, 2.2], "center": [0, 0.7, 0]}},
            {"type": "ModelRenderer", "fields": {"model": "models/cattle.json"}}]},
        marker("Guard1", at(x - 12, z + 10), oid="guard1"), marker("Guard2", at(x + 12, z + 10), oid="guard2"),
        # The barrel puzzle at the ranch gate, in sight of the rider's start: two safe barrels
        # before the gate open it, the explosive one past its right end fails the mission.
        marker("BarrelSpot1", at(*BARRELS[0][1]), oid="barrelSpot1"), marker("BarrelSpot2", at(*BARRELS[1][1]), oid="barrelSpot2"),
        marker("BarrelSpot3", at(*BARRELS[2][1]), oid="barrelSpot3"),
        {"name": "Hud", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 2}}, full_rect()], "children": [
            {"name": "DefuseButton", "id": "defuseButton", "components": [
                rect((-380, 260), (200, 70), (1, 0)), {"type": "Image", "fields": {"color": "#7a2b2bff"}},
                {"type": "HoldDefuseButton", "fields": {"ProgressBar": "#progressBar", "BombInfoPanel": "#infoPanel",
                                                        "progressText": "#progressText", "currentBomb": "#bombB"}}],
             "children": [{"name": "Label", "components": [full_rect(), {"type": "Text", "fields": {
                 "text": "Hold to defuse", "fontSize": 22, "color": "#f4e2c4ff"}}]}]}]},
    ]


def level3():
    x, z = MISSIONS[3][1]
    spots = [(x + dx, z + dz) for dx, dz in [(-10, 8), (-4, 12), (2, 10), (8, 6), (12, 12)]]
    return [marker("Spawn%d" % k, at(*p), oid="fight%d" % k) for k, p in enumerate(spots)] + [
        model("Rock", "rock_mesa", at(x - 30, z + 20)), model("DeadTree", "dead_tree", at(x + 20, z - 6))]


def level_data():
    out = []
    for i, (name, dest, start, seconds) in enumerate(MISSIONS):
        d = {"levelName": name, "levelID": i, "hasTimer": seconds is not None, "timeLimitInSeconds": seconds or 0,
             "zoneWaypointPrefabs": [zone_path(i, k) for k in range(len(ZONES[i]))],
             "playerSpawnPoint": "#playerSpawn%d" % i}
        if i == 0:
            d.update({"hasHostages": True, "hostages": ["#hostageTrigger1", "#hostageFigure1", "#hostageFigure2", "#hostageFigure3"]})
        if i == 1:
            d["levelCompleteTrigger"] = "#buggyFinish"
        if i == 2:
            d.update({"hasBombs": True, "bombObjects": ["#bomb", "#bombModel"], "enemyPrefabs": BOMB_GUARDS,
                      "enemySpawnPoints": ["#guard1", "#guard2"],
                      "barrelPrefabs": [b[0] for b in BARRELS],
                      "barrelSpawnPoints": ["#barrelSpot%d" % (k + 1) for k in range(len(BARRELS))]})
        if i == 3:
            d.update({"enemyPrefabs": FIGHT_TEMPLATES, "enemySpawnPoints": ["#fight%d" % k for k in range(5)]})
        out.append(d)
    return out


# ---- HUD and panels

def hud():
    controls = S.touch_controls()
    canvas1 = {"name": "HudCanvas", "id": "canvas1", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 1}}, full_rect()], "children": [
        {"name": "Coins", "components": [rect((-120, -40), (200, 50), (1, 1)), {"type": "Text", "id": "hudCoins", "fields": {"text": "0", "fontSize": 30, "color": "#3b2a1aff"}}]},
        {"name": "LevelNumber", "components": [rect((-170, -90), (80, 50), (0.5, 1)), {"type": "Text", "id": "hudLevel", "fields": {"text": "4", "fontSize": 30, "color": "#3b2a1aff"}}]},
        {"name": "Timer", "id": "timer", "active": False, "components": [rect((0, -90), (200, 50), (0.5, 1)), {"type": "Image", "fields": {"color": "#3b2a1a88"}}],
         "children": [{"name": "Time", "components": [full_rect(), {"type": "Text", "id": "timerText", "fields": {"text": "00:00", "fontSize": 30, "color": "#f4e2c4ff"}}]}]},
        base_button("PauseButton", "Pause", "OpenPausePanel", (60, -40), size=(100, 60), anchor=(0, 1)),
        base_button("SkipLevelButton", "Skip level", "OnSkipLevel", (190, -40), size=(140, 60), anchor=(0, 1)),
        {"name": "ProgressBar", "id": "progressBar", "active": False, "components": [rect((0, 160), (360, 40), (0.5, 0)), {"type": "Image", "fields": {"color": "#d9b77aff"}}],
         "children": [{"name": "Text", "components": [full_rect(), {"type": "Text", "id": "progressText", "fields": {"text": "", "fontSize": 22, "color": "#3b2a1aff"}}]}]},
        {"name": "InfoPanel", "id": "infoPanel", "active": False, "components": [rect((0, 230), (600, 60), (0.5, 0)), {"type": "Image", "fields": {"color": "#e8d2a6ee"}}],
         "children": [{"name": "Message", "components": [full_rect(), {"type": "Text", "id": "infoText", "fields": {"text": "", "fontSize": 24, "color": "#3b2a1aff"}}]}]},
    ]}
    canvas2 = {"name": "ControlsCanvas", "id": "canvas2", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 2}}, full_rect()], "children": [
        {"name": "MobileInputs", "id": "mobileInputs", "components": [full_rect()], "children": controls}]}
    panels = [
        panel("LevelCompletePanel", "completePanel", "Mission complete", [
            text("Reward", "0", (0, 90), oid="rewardText"),
            text("Total", "0", (0, 40), oid="totalText"),
            text("LevelNumber", "4", (0, -10), oid="completeLevel"),
            handler_button("NextButton", "Next", "LoadNextLevel", (-230, -150), size=(200, 70)),
            base_button("DoubleRewardButton", "+100 coins", "DoubleReward", (0, -150), size=(200, 70)),
            base_button("HomeButton", "Home", "Home", (230, -150), size=(200, 70))]),
        panel("LevelFailedPanel", "failedPanel", "Mission failed", [
            text("Coins", "0", (0, 30), oid="failedCoins"),
            base_button("RestartButton", "Restart", "Restart", (-130, -120)),
            base_button("HomeButton", "Home", "Home", (130, -120))]),
        panel("PausePanel", "pausePanel", "Paused", [
            base_button("ResumeButton", "Resume", "Resume", (0, 60)),
            base_button("RestartButton", "Restart", "Restart", (0, -30)),
            base_button("HomeButton", "Home", "Home", (0, -120))]),
        panel("RateusPanel", "rateusPanel", "Enjoying the prairie? Rate us", [
            base_button("RateButton", "Rate", "OnRateUs", (-130, -120)),
            base_button("LaterButton", "Later", "RateLater", (130, -120))]),
        panel("RewardPanel", "rewardPanel", "A bag of coins!", [
            text("Offer", "Watch an ad for 100 coins", (0, 20), (600, 60)),
            base_button("ClaimButton", "+100 coins", "DoubleReward", (-130, -120)),
            base_button("CloseButton", "Close", "RewardCross", (130, -120))]),
        panel("ShopPanel", "shopPanel", "Outfit shop", [
            button("CloseButton", "Close", [call("#shopPanel", "GameObject.SetActive", False)], (0, -150))]),
        panel("ObjectivePanel", "objectivePanel", "Objective", [
            text("Description", "", (0, 20), (640, 160), 26, oid="objectiveText"),
            button("OkButton", "OK", [call("#objectivePanel", "GameObject.SetActive", False)], (0, -150))],
            components=[{"type": "ObjectiveHandler", "fields": {"objectiveText": "#objectiveText", "tickSound": "#tick"}},
                        {"type": "AudioSource", "id": "tick", "fields": {"clip": "audio/tick.wav", "volume": 0.4}}]),
        panel("ObjectiveIntro", "introPanel", "New mission", [text("Message", "", (0, 0), (640, 120), 28, oid="introText")], size=(700, 300)),
    ]
    canvas3 = {"name": "PanelCanvas", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 3}}, full_rect()], "children": panels}
    services = {"name": "MissionPanels", "components": [
        {"type": "InfoPanelController", "fields": {"panel": "#infoPanel", "messageText": "#infoText"}},
        {"type": "ObjectiveIntroPanel", "fields": {"panel": "#introPanel", "objectiveText": "#introText"}}]}
    return [canvas1, canvas2, canvas3, services]


# ---- world

def world():
    dests = [m[1] for m in MISSIONS]
    shapes = [{"kind": "pad", "points": [[-260, 220], [260, 220], [260, -220], [-260, -220]], "falloff": 30}]
    for (x, z) in dests:
        shapes.append({"kind": "road", "points": [[0, 0], [x / 2, z / 2 + 6], [x, z]], "width": 5, "depth": 0.05, "falloff": 2})
    shapes.append({"kind": "mesa", "points": [[-200, 120], [-160, 120], [-160, 80], [-200, 80]], "height": 16, "falloff": 6})
    shapes.append({"kind": "mesa", "points": [[120, -120], [170, -120], [170, -80], [120, -80]], "height": 12, "falloff": 6})
    # Lowered so the flattened pad, where every mission happens, lies at height 0.
    objs = [{"name": "Terrain", "position": [0, -9.237, 0], "components": [{"type": "Terrain", "fields": {
        "size": [800, 800], "cellSize": 4, "heightScale": 14, "seed": 23, "featureSize": 240, "octaves": 4,
        "waterLevel": -50, "rockSlope": 38, "shapes": shapes}}]}]
    # The barrel puzzle's gate closes the ranch yard; the buggy's parking zone it shows lies
    # 12 m in front of it, inside the yard.
    props = [{"template": "templates/mission_barrel_puzzle.json", "name": "RanchGate", "position": [0, 0, -6]},
             model("Barn", "barn", (-18, 0, -10), collider=(8, 5, 8)),
             model("Trough", "trough", (-7, 0, 3))]
    for k in range(18):
        x, z = -240 + (k * 53) % 480, -200 + (k * 71) % 400
        if abs(x) < 30 and abs(z) < 30:
            continue
        props.append(model("Cactus%d" % k, "cactus" if k % 3 else "rock", (x, 0, z)))
    objs.append({"name": "World", "children": props})
    return objs


def player():
    p = json.loads(strip_comments((CONTENT / "templates/player.json").read_text()))["object"]
    p.update({"id": "player", "position": [START[0], 0, START[1]], "rotation": [0, 0, 0]})
    p["components"] = [{"type": "Rigidbody", "fields": {"isKinematic": True}},
                       {"type": "CapsuleCollider", "fields": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]}},
                       {"type": "Rider", "fields": {"StoredMount": "#horse"}}, {"type": "FootMotor"}, {"type": "PlayerControl"},
                       {"type": "Animator", "fields": {"controller": "models/person_animator.json"}},
                       # What the armed bandits look for to chase and aim at.
                       {"type": "Player"},
                       {"type": "WeaponManager", "fields": {"projectile": "templates/mission_bullet.json",
                                                             "firePoint": "#playerMuzzle", "damage": 25}}] + p["components"]
    # The gun's muzzle: ahead of the body, so a shot leaves clear of the rider's own collider
    # and, in the saddle, of the horse's body; at hip height, so a level shot meets a barrel as
    # well as a bandit.
    p["children"] = p["children"] + [{"name": "Muzzle", "id": "playerMuzzle", "position": [0.3, 0.85, 1.2]}]
    return p


def scene():
    objs = [{"name": "Camera", "id": "camera", "tag": "MainCamera", "position": [0, 3, -8], "rotation": [15, 0, 0],
             "components": [{"type": "Camera", "fields": {"farClipPlane": 800}}, {"type": "FollowCamera"},
                            {"type": "RainEffect", "id": "rain", "enabled": False, "fields": {"intensity": 0.8}}]},
            player(),
            {"name": "Horse", "id": "horse", "position": [-2.5, 0, -1], "components": [
                {"type": "Mount", "fields": {"MountPoint": "#seat", "DismountOffset": [-1.3, 0, 0]}},
                {"type": "MountMotor", "fields": {"catalog": "data/horses.json", "horseKey": "CurrentHorse"}},
                {"type": "ModelRenderer", "fields": {"model": "models/horse_bay.json"}},
                {"type": "Animator", "fields": {"controller": "models/horse_animator.json"}},
                {"type": "BoxCollider", "fields": {"size": [0.8, 1.1, 2.0], "center": [0, 1.15, 0]}}], "children": [
                {"name": "Seat", "id": "seat", "position": [0, 0.75, -0.1]},
                {"name": "MountZone", "components": [{"type": "BoxCollider", "fields": {"size": [3.5, 2, 4], "center": [0, 1, 0], "isTrigger": True}}, {"type": "MountTrigger"}]}]},
            dict(S.buggy(), id="buggy", active=False, position=[30, 0, -30]),
            {"name": "CoinPickup", "position": [0, 0, 30], "components": [
                {"type": "BoxCollider", "fields": {"size": [3, 3, 3], "center": [0, 1.5, 0], "isTrigger": True}},
                {"type": "CoinsReward"}, {"type": "MinimapItem", "fields": {"color": [1, 0.85, 0.1, 1]}}],
             "children": [model("Look", "barrel", (0, 0, 0))]},
            {"name": "Minimap", "components": [
                {"type": "RouteGuide", "id": "route", "fields": {"startPoint": "#player"}},
                {"type": "MinimapHighlighter", "id": "highlighter"}]},
            {"name": "Enemies", "id": "enemies"},
            {"name": "SpawnPoints", "children": [marker("PlayerSpawn%d" % i, at(*m[2]), oid="playerSpawn%d" % i) for i, m in enumerate(MISSIONS)]},
            {"name": "Destinations", "children": [marker("Destination%d" % i, at(*m[1]), oid="dest%d" % i, minimap=[0.9, 0.2, 0.1, 1])
                                                  for i, m in enumerate(MISSIONS)]},
            {"name": "Levels", "children": [
                {"name": "Level%d" % i, "id": "level%d" % i, "active": False, "children": c}
                for i, c in enumerate([level0(), level1(), level2(), level3()])]}]
    objs += hud()
    handler = {"type": "LevelHandler", "id": "handler", "fields": {
        "levels": level_data(), "Destinations": ["#dest%d" % i for i in range(4)],
        "LevelObjects": ["#level%d" % i for i in range(4)], "currentLevelIndex": 0,
        "enemyParent": "#enemies", "levelFailedPanel": "#failedPanel", "levelCompletePanel": "#completePanel",
        "totalEnemies": 0, "level4enemies": 3, "buggyPrefab": "#buggy", "buggySpawnPoint": "#buggySpawn",
        "levelTimerText": "#timerText", "Timer": "#timer", "level2Cutscene": "#level2Cut",
        "someMinimapRoutes": "#route", "ObjectivePanel": "#objectivePanel", "Objectives": OBJECTIVES}}
    base = {"type": "LevelManagerMode2", "id": "base", "fields": {
        "Player": "#player", "Camera": "#camera", "brownhorse": "#horse", "mobilemount": "#mountBtn",
        "mobileInputs": "#mobileInputs", "mobiledismount": "#dismountBtn", "firebutton": "#fireBtn",
        "kickpunchbtn": "#kickBtn", "horsecalled": "#horseCalled", "HorseSprintBtn": "#horseSprint",
        "levelrewardText": "#rewardText", "TotalrewardText": "#totalText", "TotalGameCoins": "#hudCoins",
        "TotalGameCoinsFailed": "#failedCoins", "playerjump": "#playerJump", "playersprint": "#playerSprint",
        "Horsejump": "#horseJump", "Horsesprint": "#horseSprint", "canvas1": "#canvas1", "canvas2": "#canvas2",
        "pausePanel": "#pausePanel", "RateusPanel": "#rateusPanel", "RewardPanel": "#rewardPanel", "ShopPanel": "#shopPanel",
        "LevelEnimRenderer": "#highlighter", "someMinimapRoutes": "#route", "LevelEnimParent": "#enemies",
        "LevelNumberCounter": "#completeLevel", "LevelNumberText": "#hudLevel",
        "Dismount": [call("#player", "Rider.Dismount")]}}
    objs.insert(0, {"name": "MissionControl", "components": [base, handler]})
    return {"objects": objs + world()}


def strip_comments(t):
    return "\n".join(line for line in t.splitlines() if not line.lstrip().startswith("//"))


HEADER = "// Written by tools/mission_scene.py from its layout; edit the tool, not this file.\n"


def outputs():
    out = {CONTENT / "scenes/mission.json": scene()}
    for name, look in [("a", "bandit_1"), ("b", "bandit_2"), ("c", "bandit_1")]:
        out[CONTENT / ("templates/mission_bandit_%s.json" % name)] = bandit_template("Bandit" + name.upper(), look)
    for i, zones in ZONES.items():
        for k, (x, z) in enumerate(zones):
            out[CONTENT / zone_path(i, k)] = zone_template("RouteZone%d_%d" % (i, k), at(x, z))
    out[CONTENT / "templates/mission_bullet.json"] = bullet_template()
    return {p: HEADER + json.dumps(v, indent=1) + "\n" for p, v in out.items()}


def main():
    return S.write_or_check("mission_scene.py", outputs())


if __name__ == "__main__":
    sys.exit(main())
