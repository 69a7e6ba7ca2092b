// What reading a world or library file gave its caller: whether it succeeded, and the error
// and warning messages it printed, word for word. The reader never ends the process; the caller decides
// what a failed load means.
#ifndef NX_LOADER_LOADRESULT_H
#define NX_LOADER_LOADRESULT_H

#include <string>

// What the reader does after a statement-level error (one that calls the fatal-error hook).
enum class nxLoadErrors {
  // The first one ends the load, which then fails: nothing after it is read or reported.
  kStop,
  // Every one is reported and the reader goes on with what the failed step left (usually
  // nothing); the load fails only at file level. Tools that show every problem of a file at
  // once read this way.
  kGoOn,
};

// What a load made, for its summary and for callers that check it.
struct nxLoaderCounters {
  int polygons = 0;
  int portals = 0;
  int sectors = 0;
  int things = 0;
  int lights = 0;
  int curves = 0;
  int sprites = 0;
};

struct [[nodiscard]] nxLoadResult {
  bool ok = false;
  // Statement-level errors met (the fatal-error hook was called once for each).
  int fatalErrors = 0;
  // The error that ended the load (or, reading on, the first statement-level error): its
  // messages as printed, line ends included. Empty when nothing went wrong.
  std::string message;
  // Every error and warning message the load printed, in order.
  std::string diagnostics;
  nxLoaderCounters counters;

  explicit operator bool() const { return ok; }
};

#endif
