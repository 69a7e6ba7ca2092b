#include "loader/stmtreader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/globals.h"
#include "system/system.h"

namespace {

// The first line of the text, at most 200 characters, for messages.
void FirstLine(const char* text, char* line, size_t size) {
  size_t n = 0;
  while (text && text[n] && text[n] != '\n' && text[n] != '\r' && n + 1 < size) n++;
  if (n) memcpy(line, text, n);
  line[n] = 0;
}

}  // namespace

struct nxLoadScope::State {
  explicit State(const nxLoadErrors errors) : errors(errors) {}
  nxLoadErrors errors;
  bool stopped = false;
  int fatalErrors = 0;
  std::string message;
  std::string diagnostics;
  // Error text printed since the last fatal call: the message of the next one.
  std::string pending;
};

namespace {

// The outermost load under way; null outside a load.
nxLoadScope::State* currentLoad = nullptr;

}  // namespace

nxLoadScope::nxLoadScope(const nxLoadErrors errors)
    : state(currentLoad ? nullptr : new State(errors)), outer(currentLoad) {
  if (state) currentLoad = state;
}

nxLoadScope::~nxLoadScope() {
  if (!state) return;
  currentLoad = outer;
  delete state;
}

nxLoadResult nxLoadScope::Result(const bool readerOk) const {
  const State& load = state ? *state : *outer;
  nxLoadResult result;
  result.ok = readerOk && !load.stopped;
  result.fatalErrors = load.fatalErrors;
  result.diagnostics = load.diagnostics;
  result.message = load.message;
  if (result.message.empty() && !result.ok) result.message = load.diagnostics;
  return result;
}

nxStatementReader::nxStatementReader(char* text, const nxTokenEntry* table, const char* unmatched)
    : cursor(text ? text : const_cast<char*>("")), table(table), unmatchedFormat(unmatched) {}

bool nxStatementReader::Next(nxStatement& statement) {
  if (done || LoaderStopped()) return false;
  statement = nxStatement();
  const nxTokenResult found =
      nxTokenParser::NextObject(&cursor, table, &statement.name, &statement.data);
  const int id = found.id;
  if (id == -2) {
    done = true;
    return false;
  }
  if (id < 0) {
    done = true;
    unmatched = true;
    badToken = found.LastBadToken();
    if (unmatchedFormat) {
      LoaderError(unmatchedFormat, BadToken());
      LoaderFatal();
    }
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
    LoaderError("Missing ')' after '%s' in the data of %s!\n", line, LoaderKeyword(table, id));
    LoaderFatal();
    done = true;
    unclosed = true;
    return false;
  }
  return true;
}

void LoaderError(const char* format, ...) {
  if (LoaderStopped()) return;
  // The engine's message buffer: what does not fit there was never printed either.
  char text[1028];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  nxEnginePrintf(kEngineMsgError, "%s", text);
  if (!currentLoad) return;
  currentLoad->diagnostics += text;
  currentLoad->pending += text;
}

void LoaderFatal() {
  if (LoaderStopped()) return;
  if (currentLoad) {
    nxLoadScope::State& load = *currentLoad;
    load.fatalErrors++;
    if (load.message.empty()) load.message = load.pending;
    load.pending.clear();
    if (load.errors == nxLoadErrors::kStop) load.stopped = true;
  }
  if (FatalErrorHandler) FatalErrorHandler(0, false);
}

bool LoaderStopped() { return currentLoad && currentLoad->stopped; }

bool LoaderNeedData(const nxStatement& statement) {
  if (statement.data) return true;
  LoaderError("Expected parameters instead of '%s'!\n", statement.rest ? statement.rest : "");
  LoaderFatal();
  return false;
}

bool LoaderCheckName(const char* name, const char* what) {
  if (!name || strlen(name) <= size_t(kLoaderNameMax)) return true;
  LoaderError("Name '%s' of %s is longer than %d characters!\n", name, what, kLoaderNameMax);
  LoaderFatal();
  return false;
}

bool LoaderCheckScan(int got, int expected, const char* keyword, const char* data) {
  if (got >= expected) return true;
  char line[201];
  FirstLine(data, line, sizeof(line));
  LoaderError("Can't read '%s' as the data of %s!\n", line, keyword);
  LoaderFatal();
  return false;
}

const char* LoaderKeyword(const nxTokenEntry* table, int id) {
  for (; table && table->id; table++)
    if (table->id == id) return table->keyword;
  return "?";
}
