"""The bear's woods of level 3 and the wildlife of the open range.

Called by tools/story_scene.py while it builds the story scene.

Level 3: riding into the "bearZone" volume at the edge of the pine woods (zone 3's child 2)
dismounts the rider and starts the bear's cutscene; its end wakes the bear at its den (zone 3's
objective, 36 m on), which charges the player, swipes when close and dies to two shots of the
player's gun (or five touches of the player's hit guard). The rider carries that gun and guard.

The wildlife: cattle on the pasture west of town and by the ranch, deer at the edge of the
woods, each grazing and wandering on the navigation mesh of the open range.
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"

# The den: where the bear waits until the cutscene wakes it (zone 3's objective post).
DEN = (320, -90)
# The bear zone's volume around zone 3's target at the west edge of the woods, (x, z) metres
# across, so a rider coming from town meets it about 12 m before the target.
BEAR_ZONE_SIZE = (24, 24)

# Herds: template, where (x, z), how many, spacing in metres.
HERDS = [
    ("cattle", (-110, -60), 5, 6),
    ("cattle", (95, 275), 3, 7),
    ("deer", (250, -70), 4, 5),
]


def read_template(rel):
    text = (CONTENT / rel).read_text()
    return json.loads("\n".join(line for line in text.splitlines() if not line.lstrip().startswith("//")))["object"]


def rect(pos, size, anchor):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                               "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def find(objs, oid):
    for o in objs:
        if o.get("id") == oid:
            return o
    raise SystemExit("story_bear.py: the scene has no object with id %r" % oid)


def bear(old):
    """The bear from its template, at the den, hunting the player, with its health bar."""
    b = read_template("templates/bear.json")
    ids = {"head": "bearHead", "leftpaw": "bearLeftPaw", "rightpaw": "bearRightPaw"}
    for child in b["children"]:
        child["id"] = ids[child["id"]]
    for comp in b["components"]:
        fields = comp.setdefault("fields", {})
        if comp["type"] == "BasicAI":
            fields["target"] = "#player"
        elif comp["type"] == "BearDamaged":
            for k in ("headtrigre", "rightpaw", "Leftpaw"):
                fields[k] = "#" + ids[fields[k][1:]]
            fields["filler"] = "#bearBar"
    # Shown while the bear is about: a canvas of its own, so it goes when the bear does.
    b["children"].append({"name": "HealthCanvas", "layer": "UI", "components": [
        {"type": "Canvas", "fields": {"sortOrder": 1}},
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}],
        "children": [
            {"name": "Frame", "components": [rect((0, -96), (308, 26), (0.5, 1)),
                                             {"type": "Image", "fields": {"color": "#3b2a1acc"}}]},
            {"name": "Bar", "components": [rect((0, -96), (300, 18), (0.5, 1)),
                                           {"type": "Image", "id": "bearBar", "fields": {"color": "#c8261aff", "fillAmount": 1}}]}]})
    b.update({"id": old["id"], "active": False, "position": [DEN[0], 0, DEN[1]],
              # Facing west, towards the way the player comes from town.
              "rotation": [0, -90, 0]})
    return b


def arm(player):
    """The rider's gun (the fire control shoots it) and the guard that hurts a bear it touches."""
    comps = player["components"]
    if not any(c["type"] == "WeaponManager" for c in comps):
        comps.append({"type": "WeaponManager", "fields": {
            "projectile": "templates/player_bullet.json", "firePoint": "#playerMuzzle", "damage": 25}})
        player.setdefault("children", []).append(
            {"name": "Muzzle", "id": "playerMuzzle", "position": [0.25, 1.3, 0.6]})
    # Out of the way of shots: the gun's ray passes the "Ignore Raycast" layer.
    player.setdefault("children", []).append({"name": "HitGuard", "layer": "Ignore Raycast", "components": [
        {"type": "SphereCollider", "fields": {"radius": 1.2, "center": [0, 0.9, 0], "isTrigger": True}},
        {"type": "Damagedformplayer"}]})


def bear_zone():
    w, d = BEAR_ZONE_SIZE
    return {"name": "BearZone", "tag": "bearZone", "layer": "Ignore Raycast", "position": [0, 0, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [w, 6, d], "center": [0, 3, 0], "isTrigger": True}}]}


def wildlife():
    animals = []
    for kind, (x, z), count, gap in HERDS:
        for k in range(count):
            # A loose ring round the herd's spot, each animal facing its own way.
            dx, dz = [(0, 0), (1, 0.4), (-0.6, 1), (0.3, -1), (-1, -0.5), (1.2, 1.1)][k % 6]
            animals.append({"template": "templates/%s.json" % kind, "name": "%s%d" % (kind.capitalize(), len(animals)),
                            "position": [x + dx * gap, 0, z + dz * gap], "rotation": [0, (k * 137) % 360, 0]})
    return {"name": "Wildlife", "children": animals}


def add(objs, zones, level_manager):
    """Adds this part's objects: objs are the scene's root objects, zones the eighteen level
    zones (objs holds them under /LevelZones), level_manager the story controller's fields."""
    zones[3]["children"].append(bear_zone())
    old = find(objs, "bear")
    objs[objs.index(old)] = bear(old)
    arm(find(objs, "player"))
    # The zone's "dismount first" raises this event; the rider gets off.
    level_manager.setdefault("Dismount", [{"target": "#player", "call": "Rider.Dismount"}])
    objs.append(wildlife())
