// VornGame.Demo: the sample scenes' components. Nothing links this library: a player loads it from its
// bytes, as it would any code module, and the scenes name its types.
#include "platform/rt/Module.h"

VORN_MODULE("VornGame.Demo");
