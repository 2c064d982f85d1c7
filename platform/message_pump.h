#pragma once
// The one place where the UI-free core lets the window system breathe: the application
// installs a hook that dispatches one pending event; the core calls it while it waits.

namespace qarvel {

using MessagePumpHook = void (*)();

void SetMessagePumpHook(MessagePumpHook hook);
// Handles at most one pending message; does nothing when no hook is installed.
void PumpOneMessage();

}  // namespace qarvel
