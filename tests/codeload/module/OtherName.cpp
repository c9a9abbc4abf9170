// The counted module under a name that is not the hot-update module's.
#include "platform/rt/Module.h"

VORN_MODULE("MyGame.Hotfix");
