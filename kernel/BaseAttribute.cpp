#include "kernel/BaseAttribute.h"

namespace VornGame {

VORN_TYPE(BaseAttribute);
VORN_TYPE(ObjectSystemAttribute);
VORN_TYPE(EventAttribute);
VORN_TYPE(InvokeAttribute);
VORN_TYPE(EnableClassAttribute);
VORN_TYPE(ChildOfAttribute);
VORN_TYPE(ComponentOfAttribute);
VORN_TYPE(FriendOfAttribute);
VORN_TYPE(EnableMethodAttribute);
VORN_TYPE(EnableAccessEntiyChildAttribute);
VORN_TYPE(StaticFieldAttribute);
VORN_TYPE(UniqueIdAttribute);

}  // namespace VornGame
