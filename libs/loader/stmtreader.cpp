/*
 * Drives the statement loops of the loader's parsers and keeps the account of errors for one load.
 * A parser sets an nxStatementReader on its text and calls Next until it returns false, sending
 * its checks and messages through the shared nxLoadContext. Under kStop the first counted error
 * sets stopped, which makes Next return false in each reader of that load and so unwinds the
 * nested loops. Result then turns the collected state into the caller's answer.
 */
#include "loader/stmtreader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/globals.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/portalstmt.h"
#include "platform/platform.h"
#include "system/system.h"

namespace {

// The first line of the text, at most 200 characters, for messages.
void FirstLine(const char* text, char* line, size_t size) {
  size_t n = 0;
  while (text && text[n] && text[n] != '\n' && text[n] != '\r' && n + 1 < size) n++;
  // The length test keeps a null text away from memcpy; the line is then just empty.
  if (n) memcpy(line, text, n);
  line[n] = 0;
}

// An absolute path, or any name when the directory is empty, is returned as given. With directory
// "maps/" the name "box" gives "maps/box" if something is there, else "box".
std::string FileBesideDirectory(const std::string& directory, const char* fileName) {
  if (!fileName || directory.empty() || fileName[0] == '/') return fileName ? fileName : "";
  const std::string beside = directory + fileName;
  // Whatever is there is the file the world means: a pipe or a device in its place is refused
  // by its name, not passed over for a file of the same name elsewhere.
  if (platform::StatusOf(beside.c_str()).kind != platform::nxFileKind::kMissing) return beside;
  return fileName;
}

}  // namespace

nxLoadContext::nxLoadContext(const nxLoadErrors errors, nxWorld* world, nxScriptRunner* runner)
    : errors(errors), world(world), runner(runner) {}

nxLoadContext::~nxLoadContext() { LoaderEndWaiting(*this); }

nxSystemInterface* nxLoadContext::System() const { return world ? world->GetSystem() : nullptr; }

void nxLoadContext::SetWorldFile(const char* fileName) {
  const char* const slash = fileName ? strrchr(fileName, '/') : nullptr;
  // Keeps the slash, so a file name can be appended directly: in "maps/a" the slash is at 4 and 5
  // characters are taken. Without a slash the directory is empty.
  directory.assign(fileName ? fileName : "", slash ? size_t(slash - fileName + 1) : 0);
}

std::string nxLoadContext::FileBesideWorld(const char* fileName) const {
  return FileBesideDirectory(directory, fileName);
}

nxLoadResult nxLoadContext::Result(const bool readerOk) const {
  nxLoadResult result;
  result.ok = readerOk && !stopped;
  result.fatalErrors = fatalErrors;
  result.diagnostics = diagnostics;
  result.message = message;
  // A reader can fail through Error alone, with no Fatal to set message; the collected error text
  // then explains the failure.
  if (result.message.empty() && !result.ok) result.message = errorText;
  result.counters = counters;
  return result;
}

nxStatementReader::nxStatementReader(nxLoadContext& load, char* text, const nxTokenEntry* table,
                                     const char* unmatched)
    : load(load),
      cursor(text ? text : const_cast<char*>("")),
      table(table),
      unmatchedFormat(unmatched) {}

// Once done is set, each further call returns false. The statement is cleared first, so no name or
// data of the previous one is left in it.
bool nxStatementReader::Next(nxStatement& statement) {
  if (done || load.Stopped()) return false;
  statement = nxStatement();
  const nxTokenResult found =
      nxTokenParser::NextObject(&cursor, table, &statement.name, &statement.data);
  const int id = found.id;
  if (id == kTokenEnd) {
    done = true;
    return false;
  }
  if (id < 0) {
    done = true;
    unmatched = true;
    badToken = found.LastBadToken();
    if (unmatchedFormat) load.Fail(unmatchedFormat, BadToken());
    return false;
  }
  statement.id = id;
  statement.rest = cursor;
  // A block cut out of the text ends in the zero that replaced its ')'; one that runs to the
  // end of the text has no ')' at all.
  if (statement.data && statement.data[-1] == '(' &&
      statement.data + strlen(statement.data) == cursor) {
    char line[201];
    FirstLine(statement.data, line, sizeof(line));
    load.Fail("Missing ')' after '%s' in the data of %s!\n", line, LoaderKeyword(table, id));
    done = true;
    unclosed = true;
    return false;
  }
  return true;
}

// Reports without counting. The text waits in pending, so a Fatal that follows takes it into its
// message.
void nxLoadContext::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(kMsgFatalError, format, args);
  va_end(args);
}

void nxLoadContext::InternalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(kMsgInternalError, format, args);
  va_end(args);
}

// Returns false so that a check can report and refuse in one return statement.
bool nxLoadContext::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(kMsgFatalError, format, args);
  va_end(args);
  Fatal();
  return false;
}

void nxLoadContext::Warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(kMsgWarning, format, args);
  va_end(args);
}

void nxLoadContext::Report(const nxMessageType type, const char* format, va_list args) {
  if (stopped) return;
  // The engine's message buffer: what does not fit there was never printed either.
  char text[1028];
  std::vsnprintf(text, sizeof(text), format, args);
  // Printed through "%s" because the finished text may hold percent signs from the world file.
  nxEnginePrintf(type, "%s", text);
  diagnostics += text;
  // Warnings reach the diagnostics only; errors are also kept whole in errorText, and in pending
  // until the next Fatal.
  if (type == kMsgWarning) return;
  errorText += text;
  pending += text;
}

// Only the first counted error sets message, together with the uncounted errors reported before
// it. Stopped is set before the handler is called, and later reports are then dropped.
void nxLoadContext::Fatal() {
  if (stopped) return;
  fatalErrors++;
  if (message.empty()) message = pending;
  pending.clear();
  if (errors == nxLoadErrors::kStop) stopped = true;
  CallFatalErrorHandler(0, false);
}

bool nxLoadContext::NeedData(const nxStatement& statement) {
  if (statement.data) return true;
  return Fail("Expected parameters instead of '%s'!\n", statement.rest ? statement.rest : "");
}

bool nxLoadContext::CheckName(const char* name, const char* what) {
  if (!name || strlen(name) <= size_t(kLoaderNameMax)) return true;
  return Fail("Name '%s' of %s is longer than %d characters!\n", name, what, kLoaderNameMax);
}

// got is the number of values scanned and expected the least that will do, so optional trailing
// values pass.
bool nxLoadContext::CheckScan(const int got, int expected, const char* keyword, const char* data) {
  if (got >= expected) return true;
  char line[201];
  FirstLine(data, line, sizeof(line));
  return Fail("Can't read '%s' as the data of %s!\n", line, keyword);
}

const char* LoaderKeyword(const nxTokenEntry* table, int id) {
  for (; table && table->id; table++)
    if (table->id == id) return table->keyword;
  return "?";
}
