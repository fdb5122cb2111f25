#!/usr/bin/env python3
"""Writes the level-selection scene ("GameScene") and the darts scene ("NewLevel").

    python3 tools/flow_scenes.py           # write content/scenes/level_selection.json, darts.json
                                           # and content/templates/dart_bullet.json
    python3 tools/flow_scenes.py --check   # exit 1 when the committed files differ

GameScene: a small ranch valley with five level zones in a row, each with an enemy camp that
opens after the level's intro cutscene (level 3 has none, it starts right after the delay);
the level-selection panel with five numbered buttons; one complete panel per level number
(0 to 5); the loading screen shown while a level completes.

NewLevel: the darts scene. Sub-level 0 is the darts range, four targets on stands ("Dart"
tag); the player's pistol shoots them down: a press on the world (a click, a touch) aims it at
the spot under the pointer, the fire control (the HUD's Fire button, F) fires a bullet
(templates/dart_bullet.json) that knocks out the dart it strikes. The checker wins the level
once all four are down. Sub-levels 1 and 2 are rides: 1 to the creek, 2 to a camp held by two
bandits. Destination entry i serves sub-level i + 1. The HUD has the next, restart and home
buttons and a "Check" button that tests arrival; the restart fades out behind the fade panel.
"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import story_scene as S  # noqa: E402  (shared scene-building helpers)

ROOT = S.ROOT
CONTENT = S.CONTENT
HEADER = "// Written by tools/flow_scenes.py from its layout; edit the tool, not this file.\n"

# Level number -> (zone name, zone centre (x, z), intro cutscene seconds or None).
FLOW_LEVELS = [
    (1, "Creek crossing", (-60, 40), 4),
    (2, "Cattle ranch", (-30, 40), 4),
    (3, "Dry wash", (0, 40), None),
    (4, "Mesa camp", (30, 40), 5),
    (5, "Old mill", (60, 40), 4),
]
ZONE_PROPS = ["barn", "tent", "rock_mesa", "tipi", "house"]


def bar_button(name, label, calls, pos, size=(260, 70), anchor=(0.5, 0.5), oid=None):
    b = {"name": name, "components": [S.rect(pos, size, anchor), {"type": "Image", "fields": {"color": "#4f7a2bff"}},
                                      {"type": "Button", "fields": {"onClick": calls}}],
         "children": [{"name": "Label", "components": [S.full_rect(), {"type": "Text", "fields": {
             "text": label, "fontSize": 26, "color": "#f4e2c4ff"}}]}]}
    if oid:
        b["components"][2]["id"] = oid
    return b


def ground(size=300):
    return {"name": "Terrain", "layer": "Terrain", "tag": "Terrain", "position": [0, -2, 0], "components": [{"type": "Terrain", "fields": {
        "size": [size, size], "cellSize": 4, "heightScale": 3, "seed": 5, "featureSize": 120, "octaves": 2,
        "waterLevel": -50, "rockSlope": 40,
        "shapes": [{"kind": "pad", "points": [[-size / 2 + 20, size / 2 - 20], [size / 2 - 20, size / 2 - 20],
                                              [size / 2 - 20, -size / 2 + 20], [-size / 2 + 20, -size / 2 + 20]], "falloff": 10}]}}]}


def rider(pos, horse_pos):
    """The player on foot and a horse to ride, as the story scene has them."""
    player = json.loads(S.strip_comments((CONTENT / "templates/player.json").read_text()))["object"]
    player.update({"id": "player", "position": list(pos), "rotation": [0, 0, 0]})
    player["components"] = [{"type": "Rigidbody", "fields": {"isKinematic": True}},
                            {"type": "CapsuleCollider", "fields": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]}},
                            {"type": "Rider", "fields": {"StoredMount": "#horse"}}, {"type": "FootMotor"}, {"type": "PlayerControl"},
                            {"type": "Animator", "fields": {"controller": "models/person_animator.json"}}] + player["components"]
    horse = {"name": "Horse", "id": "horse", "position": list(horse_pos), "components": [
        {"type": "Mount", "fields": {"MountPoint": "#seat", "DismountOffset": [-1.3, 0, 0]}},
        {"type": "MountMotor", "fields": {"catalog": "data/horses.json", "horseKey": "CurrentHorse"}},
        {"type": "ModelRenderer", "fields": {"model": "models/horse_bay.json"}},
        {"type": "Animator", "fields": {"controller": "models/horse_animator.json"}},
        {"type": "BoxCollider", "fields": {"size": [0.8, 1.1, 2.0], "center": [0, 1.15, 0]}}], "children": [
        {"name": "Seat", "id": "seat", "position": [0, 0.75, -0.1]},
        {"name": "MountZone", "components": [{"type": "BoxCollider", "fields": {"size": [3.5, 2, 4], "center": [0, 1, 0], "isTrigger": True}},
                                             {"type": "MountTrigger"}]}]}
    return player, horse


def camera():
    return {"name": "Camera", "id": "camera", "tag": "MainCamera", "position": [-12, 3, 6], "rotation": [15, 180, 0],
            "components": [{"type": "Camera", "fields": {"farClipPlane": 600}}, {"type": "FollowCamera"}]}


def flow_zone(n, title, centre, prop):
    x, z = centre
    enemies = {"name": "EnemyZone", "id": "enemyZone%d" % n, "active": False, "children": [
        S.model("Bandit%d" % k, "bandit_%d" % (1 + k % 2), (4 + 2 * k, 8), (0, 180, 0)) for k in range(2 + n % 2)]}
    return {"name": "Level%dZone" % n, "id": "zone%d" % n, "position": [x, 0, z], "children": [
        S.model(title.replace(" ", ""), prop, (0, 12), collider=(8, 5, 8)),
        S.marker("Target", (0, 0, 0), minimap=True),
        enemies]}


def level_selection_scene():
    objs = [camera(), {"name": "Directional Light", "rotation": [50, -30, 0]}, ground()]
    player, horse = rider((0, 0, -10), (-2, 0, -11))
    objs += [player, horse]
    configs = []
    for n, title, centre, seconds in FLOW_LEVELS:
        objs.append(flow_zone(n, title, centre, ZONE_PROPS[n - 1]))
        cfg = {"levelNumber": n, "cutsceneDelay": 2, "hasCustomEndLogic": n in (4, 5),
               "levelZone": "#zone%d" % n, "enemyZone": "#enemyZone%d" % n}
        if seconds:
            objs.append(S.cutscene("Intro%d" % n, "intro%d" % n, centre, seconds=seconds))
            cfg["cutsceneObject"] = "#intro%d" % n
        configs.append(cfg)
    buttons = [bar_button("Level%dButton" % (i + 1), "Level", [], (-440 + 220 * i, 0), (200, 90), oid="levelButton%d" % (i + 1))
               for i in range(5)]
    selection = {"name": "LevelSelectionPanel", "id": "selectionPanel", "active": False, "components": [
        S.full_rect(), {"type": "Image", "fields": {"color": "#e8d2a6f0"}}], "children": [
        S.text("Title", "Choose a level", (0, 220), (800, 80), 48)] + buttons + [
        bar_button("CloseButton", "Close", [{"target": "#flow", "call": "LevelSelectionManager.ClosePanel"}], (0, -220))]}
    complete = []
    for n in range(6):
        complete.append(S.panel("Level%dCompletePanel" % n, "complete%d" % n, "Level %d complete" % n, [
            bar_button("NextButton", "Choose next", [{"target": "#flow", "call": "LevelSelectionManager.SelectLevelPanel"},
                                                     {"target": "#complete%d" % n, "call": "GameObject.SetActive", "arg": False}],
                       (-150, -120)),
            bar_button("HomeButton", "Home", [{"target": "#restart", "call": "Restart.RestartFunc"}], (150, -120))]))
    hud = {"name": "HudCanvas", "id": "canvas2", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 1}}, S.full_rect()],
           "children": [
               bar_button("LevelsButton", "Levels", [{"target": "#flow", "call": "LevelSelectionManager.SelectLevelPanel"}],
                          (-150, -50), (240, 70), (1, 1)),
               bar_button("FinishButton", "Finish level", [{"target": "#flow", "call": "GameFlowManager.CompleteCurrentLevel"}],
                          (-150, -130), (240, 70), (1, 1))]}
    panels = {"name": "PanelCanvas", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 3}}, S.full_rect()],
              "children": [selection] + complete}
    loading = {"name": "LoadingCanvas", "id": "loading", "active": False, "layer": "UI", "components": [
        {"type": "Canvas", "fields": {"sortOrder": 4}}, S.full_rect(), {"type": "Image", "fields": {"color": "#3b2a1aff"}}],
        "children": [S.text("Label", "Loading...", (0, 0), (600, 80), 44)]}
    objs += [hud, panels, loading]
    objs.append({"name": "Flow", "id": "flow", "components": [
        {"type": "GameFlowManager", "fields": {
            "levelConfigs": configs, "player": "#player", "mainCamera": "#camera", "canvas2": "#canvas2",
            "loadingScreen": "#loading", "levelCompletePanels": ["#complete%d" % n for n in range(6)],
            "allLevelZones": ["#zone%d" % n for n, *_ in FLOW_LEVELS]}},
        {"type": "LevelSelectionManager", "fields": {
            "levelButtons": ["#levelButton%d" % (i + 1) for i in range(5)], "LevelSelectionPanel": "#selectionPanel"}},
        {"type": "LevelEvents"}]})
    objs.append({"name": "Restart", "id": "restart", "components": [{"type": "Restart"}]})
    return {"objects": objs}


DART_TARGETS = [(-3, 12), (-1, 14), (1, 14), (3, 12)]
# Sub-level -> (player spawn (x, z), destination (x, z) or None, bandits (x, z)).
DARTS_LEVELS = [
    ((0, 0), None, []),
    ((40, 0), (40, 40), []),
    ((-40, 0), (-40, 45), [(-43, 48), (-37, 48)]),
]


def dart_target(k, pos):
    # Half a metre deep, more than a bullet travels in one physics step, so none passes through.
    o = S.model("DartTarget%d" % (k + 1), "dart_target", pos, (0, 180, 0),
                extra=[{"type": "BoxCollider", "fields": {"size": [0.9, 1.7, 0.5], "center": [0, 0.85, 0]}}])
    o["id"] = "dart%d" % (k + 1)
    o["tag"] = "Dart"
    return o


BULLET_SPEED = 25  # metres a second: 0.5 m a physics step


def dart_bullet():
    """The pistol's shot on the darts range: a ball that flies straight (no gravity), knocks out the
    dart it strikes and goes, or goes after two seconds."""
    return {"object": {"name": "DartBullet", "components": [
        {"type": "Rigidbody", "fields": {"mass": 0.05, "useGravity": False}},
        {"type": "SphereCollider", "fields": {"radius": 0.1}},
        {"type": "Projectile", "fields": {"speed": BULLET_SPEED, "lifetime": 2}},
        {"type": "Bullet"}], "children": [
        {"name": "Ball", "scale": [0.12, 0.12, 0.12], "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "sharedMaterials": ["materials/gun_metal.json"]}}]}]}}


def armed(player):
    """The player's pistol for the range: the fire control fires it from the muzzle, which a press on
    the world turns at the spot under the pointer."""
    # Before the player's controls, so a press and a fire in one frame shoot where the press aimed.
    at = next(i for i, c in enumerate(player["components"]) if c["type"] == "PlayerControl")
    player["components"].insert(at, {"type": "PointerAim", "fields": {"firePoint": "#muzzle", "aimPointer": "#aimMark"}})
    player.setdefault("children", []).append({"name": "Gun", "position": [0.3, 1.4, 0.7], "components": [
        {"type": "WeaponManager", "fields": {"projectile": "templates/dart_bullet.json", "firePoint": "#muzzle", "damage": 0}}],
        "children": [{"name": "Muzzle", "id": "muzzle"}]})
    return player


def darts_scene():
    objs = [camera(), {"name": "Directional Light", "rotation": [50, -30, 0]}, ground(200)]
    player, horse = rider((0, 0, 0), (-3, 0, -3))
    objs += [armed(player), horse]
    objs.append({"name": "AimMark", "id": "aimMark", "position": [0, -10, 0], "scale": [0.2, 0.2, 0.2],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere", "sharedMaterials": ["materials/aim_red.json"]}}]})
    objs.append({"name": "Minimap", "components": [{"type": "RouteGuide", "id": "route", "fields": {"startPoint": "#player"}},
                                                  {"type": "MinimapHighlighter", "id": "highlighter"}]})
    spawns, hspawns, dests, enemies = [], [], [], []
    for i, ((x, z), dest, bandits) in enumerate(DARTS_LEVELS):
        children = [S.marker("PlayerSpawn", (0, 0, 0), oid="pspawn%d" % i), S.marker("HorseSpawn", (-3, 0, -3), oid="hspawn%d" % i)]
        spawns.append("#pspawn%d" % i)
        hspawns.append("#hspawn%d" % i)
        if i == 0:
            children += [dart_target(k, p) for k, p in enumerate(DART_TARGETS)]
        if dest:
            children.append(S.marker("Destination", (dest[0] - x, 0, dest[1] - z), minimap=True, oid="dest%d" % i))
            dests.append("#dest%d" % i)
        names = []
        for k, (bx, bz) in enumerate(bandits):
            b = S.model("Bandit%d" % (k + 1), "bandit_%d" % (1 + k % 2), (bx - x, bz - z), (0, 180, 0),
                        extra=[{"type": "MinimapItem", "fields": {"color": [0.9, 0.2, 0.1, 1]}}])
            b["id"] = "bandit%d_%d" % (i, k + 1)
            b["active"] = False
            children.append(b)
            names.append("#" + b["id"])
        enemies.append({"enemies": names})
        objs.append({"name": "SubLevel%d" % i, "id": "sub%d" % i, "active": False, "position": [x, 0, z], "children": children})
    hud = {"name": "HudCanvas", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 1}}, S.full_rect()], "children": [
        # Under the minimap, which the window draws in the top right corner.
        bar_button("NextButton", "Next", [{"target": "#levels", "call": "NewLevelManager.OnNextButtonPressed"}], (-150, -270), (240, 70), (1, 1)),
        bar_button("RestartButton", "Restart", [{"target": "#levels", "call": "NewLevelManager.RestartLevel"}], (-150, -350), (240, 70), (1, 1)),
        bar_button("HomeButton", "Home", [{"target": "#levels", "call": "NewLevelManager.OnHome"}], (-150, -430), (240, 70), (1, 1)),
        bar_button("CheckButton", "Check", [{"target": "#levels", "call": "NewLevelManager.CheckIfLevelCompleteByDestinationAndEnemies"}],
                   (150, -50), (240, 70), (0, 1)),
        {"name": "FireButton", "components": [S.rect((-120, 90), (150, 100), (1, 0)), {"type": "Image", "fields": {"color": "#8a2a1aff"}},
                                              {"type": "ActionButton", "fields": {"action": "fire"}}],
         "children": [{"name": "Label", "components": [S.full_rect(), {"type": "Text", "fields": {
             "text": "Fire", "fontSize": 30, "color": "#f4e2c4ff"}}]}]}]}
    hud["children"][0]["id"] = "nextButton"
    hud["children"][1]["id"] = "restartButton"
    complete = S.panel("LevelCompletePanel", "complete", "Targets down!", [
        S.text("RewardLabel", "Reward", (-120, 60), (240, 50)), S.text("Reward", "0", (120, 60), (240, 50), oid="rewardText"),
        S.text("CoinsLabel", "Coins", (-120, 0), (240, 50)), S.text("Coins", "0", (120, 0), (240, 50), oid="coinsText"),
        S.text("LevelLabel", "Level", (-120, -60), (240, 50)), S.text("Level", "0", (120, -60), (240, 50), oid="levelText")])
    shop = S.panel("ShopPanel", "shop", "Visit the shop", [], size=(360, 200))
    shop["components"][0] = S.rect((0, 300), (360, 100))
    ride_done = S.panel("RideCompletePanel", "rideComplete", "Ride complete", [])
    fade = {"name": "FadePanel", "id": "fadePanelObject", "active": False, "components": [
        S.full_rect(), {"type": "Image", "id": "fadePanel", "fields": {"color": "#000000ff"}}]}
    loading = {"name": "LoadingScreen", "id": "loading", "active": False, "components": [
        S.full_rect(), {"type": "Image", "fields": {"color": "#3b2a1aff"}}], "children": [S.text("Label", "Loading...", (0, 0), (600, 80), 44)]}
    panels = {"name": "PanelCanvas", "layer": "UI", "components": [{"type": "Canvas", "fields": {"sortOrder": 3}}, S.full_rect()],
              "children": [complete, shop, ride_done, fade, loading]}
    objs += [hud, panels]
    objs.append({"name": "Levels", "id": "levels", "components": [
        {"type": "NewLevelManager", "fields": {
            "nextButton": "#nextButton", "restartButton": "#restartButton", "levelCompletePanel": "#rideComplete",
            "levels": ["#sub%d" % i for i in range(len(DARTS_LEVELS))], "player": "#player", "horse": "#horse",
            "playerSpawnPoints": spawns, "horseSpawnPoints": hspawns, "minimapDestinationPoints": dests,
            "levelEnemies": enemies, "minimapRoutes": "#route", "minimapRenderer": "#highlighter", "dartChecker": "#checker",
            "levelrewardText": "#rewardText", "TotalGameCoins": "#coinsText", "LevelNumber": "#levelText"}}]})
    objs.append({"name": "DartChecker", "components": [{"type": "DartChecker", "id": "checker", "fields": {
        "objectsToCheck": ["#dart%d" % (k + 1) for k in range(len(DART_TARGETS))], "LevelComplete": "#complete", "ShopPanel": "#shop"}}]})
    objs.append({"name": "Fade", "components": [{"type": "LevelManagerWithFade", "fields": {
        "fadePanel": "#fadePanel", "loadingScreen": "#loading"}}]})
    return {"objects": objs}


def outputs():
    out = {CONTENT / "scenes/level_selection.json": level_selection_scene(),
           CONTENT / "scenes/darts.json": darts_scene(),
           CONTENT / "templates/dart_bullet.json": dart_bullet()}
    return {p: HEADER + json.dumps(v, indent=1) + "\n" for p, v in out.items()}


def main():
    return S.write_or_check("flow_scenes.py", outputs())


if __name__ == "__main__":
    sys.exit(main())
