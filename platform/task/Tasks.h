#pragma once
// The whole task library in one include.

#include "platform/task/AsyncOperation.h"
#include "platform/task/AsyncStream.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Delay.h"
#include "platform/task/PlayerLoop.h"
#include "platform/task/Task.h"
#include "platform/task/ThreadPool.h"
#include "platform/task/WhenAll.h"
