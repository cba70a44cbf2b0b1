#pragma once

namespace platform {

// Under X11, the X library ends the program at any error that the server reports unless the program
// handles it, and such errors come of ordinary races: a window manager that destroys a window's
// frame between two of SDL's requests about it turns the second into an error, and so closing a
// window could end a good exit with a failure. From this call on, for the rest of the process, each
// such error is printed to the standard error instead, and the program goes on. Call it once SDL's
// video has started; where no X library is loaded, and on Windows, it does nothing.
void KeepRunningOnWindowSystemErrors();

}  // namespace platform
