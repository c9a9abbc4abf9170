#pragma once
// Button clicks as tasks: the next click, or a stream of all clicks from now
// on. Both end when the button is destroyed: the wait for the next click
// fails with OperationCanceledException, the stream simply ends. A stream
// buffers clicks until they are read.
//
//   auto clicks = ugui::ClickStream(*button);
//   co_await clicks.Take(3).ForEachAsync([](task::Unit) { ... }, token);

#include "platform/task/AsyncStream.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Task.h"

namespace vorn::ugui {

class Button;

task::AsyncStream<task::Unit> ClickStream(Button& button);
// Completes at the next click; canceled by `token` or the button's destruction.
task::Task<> NextClick(Button& button, task::CancellationToken token = {});

}  // namespace vorn::ugui
