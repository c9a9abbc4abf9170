// A hot-update module whose entry class has no "Start": the code loader registers it and calls nothing.

#include "platform/rt/Console.h"
#include "platform/rt/Module.h"

VORN_MODULE("VornGame.Hotfix");

namespace VornGame::Hotfix {

class Entry : public vorn::RefCounted {
    VORN_CLASS(Entry, vorn::RefCounted)
public:
    static void Begin() { vorn::engine::Console::Log("NoStart.Begin ran"); }
};

VORN_TYPE(Entry).Method("Begin", &Entry::Begin);

}  // namespace VornGame::Hotfix
