/*
 * Declares the module name Tests.Codeload and holds no other code.
 */
#include "platform/rt/Module.h"

VORN_MODULE("Tests.Codeload");
