/*
 * Describes the two root types during static initialisation, into this library's module.
 */
#include "platform/rt/Module.h"

VORN_MODULE("vorn.Platform");

VORN_TYPE(vorn::RefCounted);
VORN_TYPE(vorn::rt::Attribute);
