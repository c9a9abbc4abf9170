/*
 * Declares the runtime module VornGame.Core and holds no other code.
 */
#include "platform/rt/Module.h"

VORN_MODULE("VornGame.Core");
