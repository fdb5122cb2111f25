"""The horse race of level 17: the rival horses, their paths and the finish.

Called by tools/story_scene.py while it builds the story scene.

The track is a straight 180 m gallop due east on the open range, from a start line 180 m
west of the race zone's marker to the finish beside it; the rider comes from town along the
same line (north of the mesa), so the start faces the way the player arrives. The rider's
lane is the southern one, the two rivals run beside it to the north. Riding into the start
line shows the start panel; its button sends the rivals off and turns the route to the
finish. The rivals gallop at a steady 9 and 9.5 m/s: the slowest horse of the shop (12 m/s
at the gallop, 3.5 m/s per second to get there) crosses first held at full gallop from a
stand, about 1.8 s ahead, while a rider at the canter or slower comes in last.
"""

# The zone sits at (420, -40); everything here is in its frame, x east, z north.
START_X, FINISH_X, RUN_OUT = -180, 0, 20
LANE_Z = {"player": 31, "one": 36, "two": 40}
RIVALS = [  # child index, name, horse model, rider model, lane, speed (m/s)
    (1, "RacerOne", "horse_black", "bandit_1", "one", 9.0),
    (2, "RacerTwo", "horse_white", "bandit_2", "two", 9.5),
]
FENCE_EVERY = 8


def _model(name, path, pos, rot=(0, 0, 0), extra=None):
    o = {"name": name, "position": list(pos), "rotation": list(rot),
         "components": [{"type": "ModelRenderer", "fields": {"model": "models/" + path + ".json"}}]}
    if extra:
        o["components"] += extra
    return o


def _rival(name, horse, rider, lane, speed):
    """A rival: its horse runs its lane with the path follower the start button enables."""
    z = LANE_Z[lane]
    return {"name": name, "tag": "Enemy", "position": [START_X, 0, z], "rotation": [0, 90, 0], "components": [
        {"type": "ModelRenderer", "fields": {"model": "models/%s.json" % horse}},
        {"type": "Animator", "fields": {"controller": "models/horse_animator.json"}},
        # Kinematic: the follower moves it, and the finish line hears it arrive. A trigger, so
        # a rider who draws alongside brushes past instead of being stopped dead.
        {"type": "Rigidbody", "fields": {"isKinematic": True}},
        {"type": "BoxCollider", "fields": {"size": [0.8, 1.1, 2.0], "center": [0, 1.15, 0], "isTrigger": True}},
        {"type": "PathFollower", "enabled": False, "fields": {
            "path": "#lane_" + lane, "speed": speed, "followGround": True, "speedParameter": "Speed"}}],
        "children": [{"name": "Seat", "position": [0, 0.75, -0.1], "children": [
            _model("Rider", rider, (0, 0, 0), extra=[
                {"type": "Animator", "fields": {"controller": "models/rider_animator.json"}}])]}]}


def _lane(lane):
    z = LANE_Z[lane]
    return {"name": "Lane_" + lane, "components": [{"type": "WaypointPath", "id": "lane_" + lane, "fields": {
        "positions": [[START_X, 0, z], [FINISH_X + RUN_OUT, 0, z]]}}]}


def _track():
    """Fences either side, posts at the start and the finish: the track as the rider sees it."""
    south, north = LANE_Z["player"] - 7, LANE_Z["two"] + 4
    parts = []
    for k, x in enumerate(range(START_X, FINISH_X + 1, FENCE_EVERY)):
        parts.append(_model("FenceS_%d" % k, "fence_low", (x + FENCE_EVERY / 2, 0, south)))
        parts.append(_model("FenceN_%d" % k, "fence_low", (x + FENCE_EVERY / 2, 0, north)))
    for label, x in (("Start", START_X), ("Finish", FINISH_X)):
        parts.append(_model(label + "PostS", "hitching_post", (x, 0, south), (0, 90, 0)))
        parts.append(_model(label + "PostN", "hitching_post", (x, 0, north), (0, 90, 0)))
    return {"name": "Track", "children": parts}


def _start_panel():
    return {"name": "RaceStartPanel", "id": "raceStartPanel", "active": False, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                             "anchoredPosition": [0, 0], "sizeDelta": [700, 300]}},
        {"type": "Image", "fields": {"color": "#e8d2a6ee"}}], "children": [
        {"name": "Title", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                 "anchoredPosition": [0, 80], "sizeDelta": [660, 60]}},
            {"type": "Text", "fields": {"text": "The race: first over the finish line wins", "fontSize": 32,
                                        "color": "#3b2a1aff"}}]},
        {"name": "StartButton", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                 "anchoredPosition": [0, -70], "sizeDelta": [220, 70]}},
            {"type": "Image", "fields": {"color": "#4f7a2bff"}},
            {"type": "Button", "fields": {"onClick": [
                {"target": "#lm", "call": "LevelManager.level8strartokbtn"},
                {"target": "#lm", "call": "LevelManager.btnoffracinglevel"},
                {"target": "#lm", "call": "LevelManager.OnhorseSprintBtn"},
                {"target": "#raceStartPanel", "call": "GameObject.SetActive", "arg": False}]}}],
         "children": [{"name": "Label", "components": [
             {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
             {"type": "Text", "fields": {"text": "Start", "fontSize": 24, "color": "#f4e2c4ff"}}]}]}]}


def add(objs, zones, level_manager):
    """Adds this part's objects: objs are the scene's root objects, zones the eighteen level
    zones (objs holds them under /LevelZones), level_manager the story controller's fields."""
    race = zones[17]
    children = race["children"]
    # Child 0, the route's target of a fresh start at level 17, is the start line.
    children[0]["position"] = [START_X - 2, 0, LANE_Z["player"]]
    for index, name, horse, rider, lane, speed in RIVALS:
        children[index] = _rival(name, horse, rider, lane, speed)
    finish_z = LANE_Z["player"] + 1
    children += [
        _lane("one"), _lane("two"),
        # The start line: the rider's arrival puts up the start panel and routes on to the
        # finish, once (the volume goes with it).
        {"name": "StartLine", "id": "raceStartLine", "position": [START_X - 2, 0, LANE_Z["player"]], "components": [
            {"type": "BoxCollider", "fields": {"size": [6, 3, 4], "center": [0, 1.5, 0], "isTrigger": True}},
            {"type": "TriggerRelay", "fields": {"OnEnter": [
                {"target": "#lm", "call": "LevelManager.setRoute", "arg": "#raceFinish"},
                {"target": "#raceStartPanel", "call": "GameObject.SetActive", "arg": True},
                {"target": "#raceStartLine", "call": "GameObject.SetActive", "arg": False}]}}]},
        {"name": "FinishLine", "id": "raceFinish", "position": [FINISH_X, 0, finish_z], "components": [
            {"type": "BoxCollider", "fields": {"size": [2, 4, 28], "center": [0, 2, 0], "isTrigger": True}},
            {"type": "FinishTrigre"},
            {"type": "MinimapItem", "fields": {"color": [0.9, 0.2, 0.1, 1]}}]},
        _track(),
    ]
    # The player's horse is the racer the finish line knows as the rider's.
    horse = next(o for o in objs if o.get("id") == "horse")
    horse["tag"] = "Animal"
    canvas = next(o for o in objs if o.get("name") == "PanelCanvas")
    canvas["children"].append(_start_panel())
