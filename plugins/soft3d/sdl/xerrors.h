// What the X client library does with the X server's refusals.
#ifndef NX_SOFT3D_SDL_XERRORS_H
#define NX_SOFT3D_SDL_XERRORS_H

// SDL wakes an event loop that waits on a window by sending the window an event through an X
// connection of its own. When the window closes just then (the key that quits a program does
// both) the server may take the close first and refuse the event, and the X library's own
// handler then ends the process with 1 once SDL closes that connection. An event for a window
// that is gone has nowhere to go: from this call on that refusal is dropped, and every other X
// error is handled as before. Called before SDL's video first starts, so that SDL's handler
// passes errors on to this one and puts it back when the video stops; does nothing without X.
void nxDropEventsForClosedWindows();

#endif
