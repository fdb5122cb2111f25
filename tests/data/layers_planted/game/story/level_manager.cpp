// A planted include of one mode by another: the layer check must name it.
#include "game/mission/level_handler.h"
