#!/usr/bin/env python3
"""Where a story ride's checkpoints and wrong-way volume go, for a zone and its route target.

    python3 tools/route_checkpoints.py ZONE_X ZONE_Z TARGET_X TARGET_Z

The checkpoints lie on the straight line from the story's start to the target, at 0.3 and
0.6 of the way, turned to face along it; the wrong-way volume lies 22 m behind the start on
the line to the zone. It prints their "position" and "rotation", relative to the zone, as
the scene writes them under the zone (RouteCheckpoints/Checkpoint1, Checkpoint2 and
WrongWay); the test ContentLint.StoryRideCheckpointsLieOnTheLineFromTheStartToTheTarget
fails while the scene's differ.
"""
import json
import math
import sys

START = (-5, -5)  # where the rider starts the story
CHECKPOINT_AT = (0.3, 0.6)  # of the way from the start to the target
WRONG_WAY_DISTANCE = 22


def place(zone, target):
    zx, zz = zone
    tx, tz = target
    dx, dz = tx - START[0], tz - START[1]
    yaw = round(math.degrees(math.atan2(dx, dz)), 2)
    out = {}
    for k, f in enumerate(CHECKPOINT_AT):
        x, z = START[0] + dx * f - zx, START[1] + dz * f - zz
        out["RouteCheckpoints/Checkpoint%d" % (k + 1)] = {
            "position": [round(x, 2), 0, round(z, 2)], "rotation": [0, yaw, 0]}
    wx, wz = zx - START[0], zz - START[1]
    n = math.hypot(wx, wz)
    back_yaw = round(math.degrees(math.atan2(wx, wz)), 2)
    out["WrongWay"] = {
        "position": [round(START[0] - wx / n * WRONG_WAY_DISTANCE - zx, 2), 0,
                     round(START[1] - wz / n * WRONG_WAY_DISTANCE - zz, 2)],
        "rotation": [0, back_yaw, 0]}
    return out


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        zx, zz, tx, tz = (float(a) for a in argv)
    except ValueError:
        print("route_checkpoints.py: expected four numbers, got " + " ".join(argv), file=sys.stderr)
        return 2
    for path, values in place((zx, zz), (tx, tz)).items():
        print(json.dumps(path) + ": " + json.dumps(values) + ",")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
