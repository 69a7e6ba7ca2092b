#include "loader/stmtreader.h"

#include <cstring>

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

nxStatementReader::nxStatementReader(char* text, const nxTokenEntry* table, const char* unmatched)
    : cursor(text ? text : const_cast<char*>("")), table(table), unmatchedFormat(unmatched) {}

bool nxStatementReader::Next(nxStatement& statement) {
  if (done) return false;
  statement = nxStatement();
  const int id = nxTokenParser::NextObject(&cursor, table, &statement.name, &statement.data);
  if (id == -2) {
    done = true;
    return false;
  }
  if (id < 0) {
    done = true;
    unmatched = true;
    if (unmatchedFormat) {
      nxEnginePrintf(NX_MSG_ERROR, unmatchedFormat, nxTokenParser::LastBadToken());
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
    nxEnginePrintf(NX_MSG_ERROR, "Missing ')' after '%s' in the data of %s!\n", line,
                   LoaderKeyword(table, id));
    LoaderFatal();
    done = true;
    unclosed = true;
    return false;
  }
  return true;
}

void LoaderFatal() {
  if (FatalErrorHandler) FatalErrorHandler(0, false);
}

bool LoaderNeedData(const nxStatement& statement) {
  if (statement.data) return true;
  nxEnginePrintf(NX_MSG_ERROR, "Expected parameters instead of '%s'!\n",
                 statement.rest ? statement.rest : "");
  LoaderFatal();
  return false;
}

bool LoaderCheckName(const char* name, const char* what) {
  if (!name || strlen(name) <= size_t(NX_LOADER_NAME_MAX)) return true;
  nxEnginePrintf(NX_MSG_ERROR, "Name '%s' of %s is longer than %d characters!\n", name, what,
                 NX_LOADER_NAME_MAX);
  LoaderFatal();
  return false;
}

bool LoaderCheckScan(int got, int expected, const char* keyword, const char* data) {
  if (got >= expected) return true;
  char line[201];
  FirstLine(data, line, sizeof(line));
  nxEnginePrintf(NX_MSG_ERROR, "Can't read '%s' as the data of %s!\n", line, keyword);
  LoaderFatal();
  return false;
}

const char* LoaderKeyword(const nxTokenEntry* table, int id) {
  for (; table && table->id; table++)
    if (table->id == id) return table->keyword;
  return "?";
}
