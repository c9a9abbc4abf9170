/*
 * Ties a cancellation token to an object's destroyed event, whose handler keeps its own copy of
 * the source.
 */
#include "platform/engine/DestroyToken.h"

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"

namespace vorn::engine {
namespace {

template <class T>
task::CancellationToken TokenFor(T& obj) {
    task::CancellationTokenSource source;
    // On a dead object a handler could come too late, so the token is canceled before it is
    // returned.
    if (!obj.IsAlive()) {
        source.Cancel();
        return source.Token();
    }
    obj.OnDestroyed().Add([source]() mutable { source.Cancel(); });
    return source.Token();
}

}  // namespace

task::CancellationToken GetCancellationTokenOnDestroy(Component& component) { return TokenFor(component); }
task::CancellationToken GetCancellationTokenOnDestroy(SceneObject& object) { return TokenFor(object); }

}  // namespace vorn::engine
