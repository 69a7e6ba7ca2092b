// One load of the world-file reader: the result being filled (its messages, its error count,
// whether an error stopped it), the world and runner it reads for, the folder of the world
// file and what it has made so far. Every statement parser is handed the load it belongs to;
// a library read for a world shares the world's load, so an error in it stops both.
#ifndef NX_LOADER_LOADCONTEXT_H
#define NX_LOADER_LOADCONTEXT_H

#include <cstdarg>
#include <string>
#include <unordered_map>

#include "loader/loadresult.h"
#include "util/messagetype.h"

class nxPlaceholderSector;
class nxScriptRunner;
class nxSystemInterface;
class nxWorld;
struct nxStatement;

class nxLoadContext {
 public:
  // world and runner may be null (statements read outside a world; a program without scripts).
  nxLoadContext(nxLoadErrors errors, nxWorld* world, nxScriptRunner* runner);
  ~nxLoadContext();
  nxLoadContext(const nxLoadContext&) = delete;
  nxLoadContext& operator=(const nxLoadContext&) = delete;

  nxWorld* World() const { return world; }
  // The runner whose scripts the load's triggers name; null makes no scripts.
  nxScriptRunner* Runner() const { return runner; }
  // The system through which the files the world names are opened: that of the world being
  // read; null without a world or when the world has none (the disk is read directly then).
  nxSystemInterface* System() const;

  // The files that the world names on disk are looked for in the folder of this world file
  // first.
  void SetWorldFile(const char* fileName);
  // The path beside the world file when anything is there (a file, or what is refused as
  // none), else the name itself (always for absolute names, and when no world file was set).
  std::string FileBesideWorld(const char* fileName) const;

  // An error message of the reader (message type 2): printed, and kept for the result. After
  // an error has stopped the load, nothing more is printed.
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same as an internal error (message type 1): what the reader could not make sense of
  // although the file named it well, such as an image it cannot decode.
  void InternalError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // After the error messages of a statement-level error: the process's fatal-error hook with
  // (0, false), and the end of the load when it stops at the first error.
  void Fatal();
  // A statement-level error told in one message (or in the last line of several): Error, then
  // Fatal. False, so that a parser reports and gives up in one statement.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A warning about the file being read (message type 3): printed, and kept with the load's
  // diagnostics, but neither counted as an error nor part of an error's message. Nothing is
  // printed after an error has stopped the load, warnings included.
  void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // True once an error has stopped the load: the statement loops end.
  bool Stopped() const { return stopped; }
  // The statement has data; otherwise "Expected parameters instead of '...'" and the fatal call.
  bool NeedData(const nxStatement& statement);
  // The name fits an object name; otherwise a message naming the limit and the fatal call. A
  // missing name counts as empty and fits.
  bool CheckName(const char* name, const char* what);
  // ScanParams gave the expected number of conversions; otherwise "Bad data for ..." and the
  // fatal call (ScanParams refuses words longer than their destinations).
  bool CheckScan(int got, int expected, const char* keyword, const char* data);

  // The load's result so far: ok as the reader found the file, unless an error stopped it.
  nxLoadResult Result(bool readerOk) const;

  // The room portals' placeholders by the sector name they wait for (portalstmt.cpp).
  std::unordered_map<std::string, nxPlaceholderSector*> waiting;
  // Placeholders of the load that wait in no list (those of sector polygons).
  int unlistedPlaceholders = 0;
  nxLoaderCounters counters;

 private:
  nxLoadErrors errors;
  nxWorld* world;
  nxScriptRunner* runner;
  std::string directory;  // of the world file, with its final '/'; empty when none
  bool stopped = false;
  int fatalErrors = 0;
  std::string message;
  // Every message kept, errors and warnings in the order printed.
  std::string diagnostics;
  // The error messages alone: the message of a load that fails at file level.
  std::string errorText;
  // Error text printed since the last fatal call: the message of the next one.
  std::string pending;

  // Prints the message; kept with the diagnostics, and an error's also as the error text.
  void Report(nxMessageType type, const char* format, va_list args);
};

#endif
