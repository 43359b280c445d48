/*
 * Counts nested handler scopes; the scope end that brings the depth to 0 or below resets it to 0
 * and calls the hook, if one is installed.
 */
#include "radio/remote/remote_busy.h"

int RemoteHandlerDepth = 0;

namespace {
RemoteHandlersDoneHook g_HandlersDone = nullptr;
}

void SetRemoteHandlersDoneHook(RemoteHandlersDoneHook hook) { g_HandlersDone = hook; }

RemoteHandlerScope::RemoteHandlerScope() { ++RemoteHandlerDepth; }

RemoteHandlerScope::~RemoteHandlerScope()
{
    if (--RemoteHandlerDepth > 0)
        return;
    RemoteHandlerDepth = 0;
    if (g_HandlersDone)
        g_HandlersDone();
}
