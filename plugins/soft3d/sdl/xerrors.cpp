#include "xerrors.h"

#if defined(NX_HAVE_SDL2) && __has_include(<X11/Xlib.h>)

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace {

// The handler that stood before ours: the X library's own ends the process.
XErrorHandler earlierHandler = nullptr;

int OnXError(Display* display, XErrorEvent* event) {
  if (event->error_code == BadWindow && event->request_code == X_SendEvent) return 0;
  return earlierHandler ? earlierHandler(display, event) : 0;
}

}  // namespace

void nxDropEventsForClosedWindows() {
  static bool done = false;
  if (done) return;
  done = true;
  // Loaded as SDL loads it; this reference keeps it for the life of the process.
  void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!xlib) return;  // no X here: SDL shows its windows some other way
  // The X library keeps calling the handler after SDL is done: the plug-in that holds it stays
  // loaded from now on, as SDL itself does.
  Dl_info self;
  if (!dladdr(reinterpret_cast<void*>(&OnXError), &self) || !self.dli_fname ||
      !dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
    return;
  typedef XErrorHandler (*SetHandler)(XErrorHandler);
  const SetHandler setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (setHandler) earlierHandler = setHandler(OnXError);
}

#else

void nxDropEventsForClosedWindows() {}

#endif
