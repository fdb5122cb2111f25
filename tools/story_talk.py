"""The people the rider talks to, the dialog box and the route's checkpoints.

Called by tools/story_scene.py while it builds the story scene.
"""


def add(objs, zones, level_manager):
    """Adds this part's objects: objs are the scene's root objects, zones the eighteen level
    zones (objs holds them under /LevelZones), level_manager the story controller's fields."""
