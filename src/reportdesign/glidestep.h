#pragma once

// One step of a tile gliding towards its place: half of the remaining distance, rounded away
// from zero, so that the tile covers the last pixel too (9 pixels go as 5, 2, 1, 1).
inline int glideStep(int distance)
{
    if (distance == 0)
        return 0;
    return (distance + (distance > 0 ? 1 : -1)) / 2;
}
