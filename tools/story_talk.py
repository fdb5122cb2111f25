"""The people the rider talks to, the dialog box and the route's checkpoints.

Called by tools/story_scene.py while it builds the story scene. It adds:

- the sheriff as a character to talk to (templates/story_npc_sheriff.json) with his
  conversations (data/story_talk/), the dialog box and the talk prompt with its hint on
  horseback; the rider finds the nearest character within 2 m;
- captions typed over the levels' cutscenes, and the door message that hides itself;
- route checkpoints on the long rides out of town (each one passed moves the minimap route on
  to the next) and wrong-way volumes behind the start, whose arrow shows once;
- the level number on the level-complete panel, and the hats' watch button in the shop.
"""
import math

# The sheriff's talks, played one per talk in this order.
CONVERSATIONS = ["data/story_talk/sheriff_first.json", "data/story_talk/sheriff_later.json"]

# Where the rider starts each level (the scene's player object), x and z.
START = (-5, -5)

# Levels ridden from the start to a far zone, with the route target the level's set-up points
# at (a child index path under the zone): these get two checkpoints on the way.
CHECKPOINT_LEVELS = {4: [0], 5: [0], 8: [0], 9: [0]}

CHECKPOINT_AT = (0.3, 0.6)  # of the way from the start to the target

# Levels with a wrong-way volume behind the start, facing away from the zone.
WRONG_WAY_LEVELS = [0, 4, 5, 8, 9]
WRONG_WAY_DISTANCE = 22

# A caption per level cutscene; typed at TYPING seconds a letter, so each fits in its 3 s.
CAPTIONS = [
    "Bandits at the saloon! Somebody stop them!",
    "They're holed up by the sheriff's office.",
    "The kart is loaded with dynamite. Get the buggy!",
    "Something big is moving in the pines...",
    "The train's been stopped. Outlaws on the line!",
    "Help! They've got the ranch surrounded!",
    "Raiders at the barn. Drive them off!",
    "The pass is crawling with their lookouts.",
    "They're waiting for you at the bridge.",
    "Their camp is down by the river.",
    "Lookouts on the mesa. Keep your head down.",
    "The hideout lies deep in the canyon.",
    "They're after the station's strongbox.",
    "A gunman guards the railway camp.",
    "The south ranch needs a hand, cowboy.",
    "The creek is dry, and so is their luck.",
    "The outlaw fort. This ends here.",
    "Last race of the season. Ride hard!",
]
BEAR_CAPTION = "A grizzly has been raiding the camps..."
TYPING = 0.05


def find(objs, oid):
    for o in objs:
        if o.get("id") == oid:
            return o
        hit = find(o.get("children", []), oid)
        if hit:
            return hit
    return None


def rect(pos=(0, 0), size=(200, 60), anchor=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                               "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def full_rect():
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}


def label(name, value, pos, size, font, color="#f4e2c4ff", oid=None, align=4):
    t = {"type": "Text", "fields": {"text": value, "fontSize": font, "color": color, "alignment": align}}
    if oid:
        t["id"] = oid
    return {"name": name, "components": [rect(pos, size), t]}


def button(name, text, calls, pos, size, anchor=(0.5, 0.5), oid=None, active=True, bid=None):
    b = {"type": "Button", "fields": {"onClick": calls}}
    if bid:
        b["id"] = bid
    o = {"name": name, "active": active, "components": [rect(pos, size, anchor), {"type": "Image", "fields": {"color": "#4f7a2bff"}}, b],
         "children": [{"name": "Label", "components": [full_rect(), {"type": "Text", "fields": {
             "text": text, "fontSize": 24, "color": "#f4e2c4ff"}}]}]}
    if oid:
        o["id"] = oid
    return o


# The sheriff waits in the street west of his office, facing the way the rider comes from
# the start, clear of level 1's start volume and of the door zone.
SHERIFF = (22, 40)
SHERIFF_YAW = 210


def sheriff(objs):
    """The sheriff's model becomes the talkable sheriff of his template."""
    i = next(k for k, o in enumerate(objs) if o.get("id") == "sheriff")
    objs[i] = {"template": "templates/story_npc_sheriff.json", "name": objs[i]["name"], "id": "sheriff",
               "position": [SHERIFF[0], 0, SHERIFF[1]], "rotation": [0, SHERIFF_YAW, 0]}


def talk_ui(objs):
    """The dialog box across the bottom, the talk prompt above the controls and the hint on
    horseback. The prompt and hint sit on the controls canvas, which cutscenes hide;
    the talk button hides that canvas too (first, so that a talk with nothing left to say, which
    gives the controls back at once, leaves them on), and the dialog's end shows it again."""
    box = {"name": "DialogBox", "id": "dialogBox", "active": False, "components": [
        rect((0, 100), (960, 180), (0.5, 0)), {"type": "Image", "fields": {"color": "#2b1d10ff"}}], "children": [
        label("Speaker", "Sheriff", (-360, 58), (200, 40), 24, "#e8b04aff"),
        label("Sentence", "", (-20, 4), (880, 70), 28, oid="dialogText", align=3),
        button("ContinueButton", "Continue", [{"target": "#dialog", "call": "Dialog.NextSentence"}],
               (370, -52), (180, 54), oid="dialogContinue", active=False)]}
    dialog = {"type": "Dialog", "id": "dialog", "fields": {
        "textDisplay": "#dialogText", "conversation": CONVERSATIONS, "typingSpeed": TYPING,
        "continueButton": "#dialogContinue", "DialogueContainer": "#dialogBox"}}
    ui = {"type": "PlayerInteractUI", "id": "talkUi", "fields": {
        "containerObject": "#talkPrompt", "infoObject": "#horseHint", "playerInteract": "#playerInteract",
        "interactButton": "#talkButton", "PlayerControls": "#canvas2"}}
    objs.append({"name": "DialogCanvas", "layer": "UI", "components": [
        {"type": "Canvas", "fields": {"sortOrder": 3}}, full_rect(), dialog, ui], "children": [box]})

    prompt = {"name": "TalkPrompt", "id": "talkPrompt", "active": False, "components": [
        rect((330, 360), (300, 130), (0.5, 0)), {"type": "Image", "fields": {"color": "#e8d2a6ff"}}],
        "children": [label("Caption", "Talk to the sheriff", (0, 38), (280, 40), 24, "#3b2a1aff"),
                     button("TalkButton", "Talk", [{"target": "#canvas2", "call": "GameObject.SetActive", "arg": False},
                                                           {"target": "#sheriff", "call": "NPCInteractable.Interact", "arg": "#player"}],
                            (0, -22), (160, 60), bid="talkButton")]}
    hint = {"name": "HorseHint", "id": "horseHint", "active": False, "components": [
        rect((330, 390), (420, 70), (0.5, 0)), {"type": "Image", "fields": {"color": "#3b2a1acc"}}],
        "children": [label("Text", "Get off your horse to talk", (0, 0), (400, 60), 26)]}
    find(objs, "canvas2")["children"] += [prompt, hint]

    find(objs, "player")["components"].append({"type": "PlayerInteractable", "id": "playerInteract"})


def captions(objs):
    """A caption at the bottom of each level's cutscene, typed while the cutscene plays."""
    def caption(oid, words):
        cut = find(objs, oid)
        cut["children"].append({"name": "Caption", "layer": "UI", "components": [
            {"type": "Canvas", "fields": {"sortOrder": 5}}, full_rect(),
            {"type": "CutSceneText", "fields": {"convoText": words, "typingSpeed": TYPING, "textDisplay": "#" + oid + "Caption"}}],
            "children": [{"name": "Band", "components": [rect((0, 60), (1000, 70), (0.5, 0)), {"type": "Image", "fields": {"color": "#000000aa"}}],
                          "children": [label("Text", "", (0, 0), (960, 60), 28, oid=oid + "Caption")]}]})
    for i, words in enumerate(CAPTIONS):
        caption("cut%d" % i, words)
    caption("bearCut", BEAR_CAPTION)


def panels(objs, level_manager):
    """The level number on the complete panel, the door message that hides itself, the hats'
    watch button in the shop and the wrong-way arrow over the HUD."""
    find(objs, "completePanel")["components"].append({"type": "LevelNumberHandler"})
    find(objs, "infoMessage")["components"].append({"type": "TurnOfMessages"})
    canvas3 = next(o for o in objs if o.get("name") == "PanelCanvas")
    canvas3["components"].append({"type": "LevelRewardManager", "id": "rewardManager"})
    find(objs, "shopPanel")["children"].append(
        button("WatchForHatsButton", "Watch: unlock hats", [{"target": "#rewardManager", "call": "LevelRewardManager.OnWatchvideounlockhat"}],
               (0, -60), (300, 60)))
    find(objs, "canvas1")["children"].append(
        {"name": "WrongWay", "id": "wrongWay", "active": False, "components": [
            rect((0, -130), (520, 90), (0.5, 1)), {"type": "Image", "fields": {"color": "#b3261ee6"}}],
         "children": [label("Arrow", "<<", (-210, 0), (80, 80), 44), label("Text", "Wrong way! Turn back", (30, 0), (400, 70), 32)]})


def child(zone, path):
    o = zone
    for k in path:
        o = o["children"][k]
    return o


def route_volumes(zones):
    """Checkpoints on the rides from the start out to the far zones and the wrong-way volumes
    behind the start. They sit under their level's zone, so they exist only in that level."""
    for level, path in CHECKPOINT_LEVELS.items():
        z = zones[level]
        target = child(z, path)
        zx, zz = z["position"][0], z["position"][2]
        tx, tz = zx + target["position"][0], zz + target["position"][2]
        dx, dz = tx - START[0], tz - START[1]
        yaw = math.degrees(math.atan2(dx, dz))
        # Two checkpoints across the straight route, the second well short of the river on the
        # way to the ranch; the first leads to the second (off until then), the second to the
        # level's target.
        ids = ["cp%d_1" % level, "cp%d_2" % level]
        target.setdefault("id", "zone%dTarget" % level)
        nxt = [ids[1], target["id"]]
        group = {"name": "RouteCheckpoints", "children": []}
        for k in range(2):
            f = CHECKPOINT_AT[k]
            x, zpos = START[0] + dx * f - zx, START[1] + dz * f - zz
            group["children"].append({
                "name": "Checkpoint%d" % (k + 1), "id": ids[k], "active": k == 0,
                "position": [round(x, 2), 0, round(zpos, 2)], "rotation": [0, round(yaw, 2), 0],
                "components": [{"type": "BoxCollider", "fields": {"size": [40, 6, 4], "center": [0, 2, 0], "isTrigger": True}},
                               {"type": "TriggerHandler", "fields": {"someMinimapRoutes": "#route", "levelRoute": "#" + nxt[k]}},
                               {"type": "MinimapItem", "fields": {"color": [1, 0.8, 0.2, 1], "size": 0.7}}]})
        z["children"].append(group)
    for level in WRONG_WAY_LEVELS:
        z = zones[level]
        zx, zz = z["position"][0], z["position"][2]
        dx, dz = zx - START[0], zz - START[1]
        n = math.hypot(dx, dz)
        yaw = math.degrees(math.atan2(dx, dz))
        x = START[0] - dx / n * WRONG_WAY_DISTANCE - zx
        zpos = START[1] - dz / n * WRONG_WAY_DISTANCE - zz
        z["children"].append({
            "name": "WrongWay", "position": [round(x, 2), 0, round(zpos, 2)], "rotation": [0, round(yaw, 2), 0],
            "components": [{"type": "BoxCollider", "fields": {"size": [40, 6, 6], "center": [0, 2, 0], "isTrigger": True}},
                           {"type": "WrongDirection", "fields": {"DirectionPointer": "#wrongWay"}}]})


def add(objs, zones, level_manager):
    """Adds this part's objects: objs are the scene's root objects, zones the eighteen level
    zones (objs holds them under /LevelZones), level_manager the story controller's fields."""
    sheriff(objs)
    talk_ui(objs)
    captions(objs)
    panels(objs, level_manager)
    route_volumes(zones)
