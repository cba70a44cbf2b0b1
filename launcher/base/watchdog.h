// A thread that logs, and leaves a dump, when the main loop stalls, when the window stops answering
// or when closing takes too long. The functions here are for the UI thread.

#pragma once

namespace launcher {

// `native_window` is the window's handle where the system can tell a hung window, else null. Does
// nothing while a watchdog runs.
void StartWatchdog(void* native_window);
void StopWatchdog();

// Called at the top of every turn of the main loop.
void WatchdogBeat();

// Pause while the loop is expected to stand still, as under a message box. Unpausing is a beat.
void SetWatchdogPaused(bool paused);

// From here on, only the time that closing takes is watched.
void WatchdogMarkClosing();

}  // namespace launcher
