"""The horse race of level 17: the rival horses, their paths and the finish.

Called by tools/story_scene.py while it builds the story scene.
"""


def add(objs, zones, level_manager):
    """Adds this part's objects: objs are the scene's root objects, zones the eighteen level
    zones (objs holds them under /LevelZones), level_manager the story controller's fields."""
