// The sample components compiled into this test register here.
#include "platform/rt/Module.h"

VORN_MODULE("Tests.Samples");
