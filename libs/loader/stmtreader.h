// The statement loop shared by every parser of the world-file reader, and the checks that
// every parser makes the same way: missing data, overlong names, unbalanced blocks, and the
// fatal-error call after a statement-level error.
#ifndef NX_LOADER_STMTREADER_H
#define NX_LOADER_STMTREADER_H

#include <string>

#include "loader/loadresult.h"
#include "util/tokenparser.h"

// Longest object name (the name object's buffer holds 29 characters and a zero).
const int kLoaderNameMax = 29;

struct nxStatement {
  int id = 0;
  char* name = nullptr;  // null for a statement without a name
  char* data = nullptr;  // null for a statement without data
  char* rest = nullptr;  // the text after the statement
};

class nxStatementReader {
 public:
  // unmatched: the message printed when no keyword of the table matches (with the offending
  // line for its %s), followed by the fatal-error call; null ends the loop silently.
  nxStatementReader(char* text, const nxTokenEntry* table, const char* unmatched);

  // The next statement; false at the end of the text or at an unmatched keyword. A block
  // whose ')' is missing is reported and ends the loop as well.
  bool Next(nxStatement& statement);
  // True when the loop ended at a keyword that the table does not have.
  bool Unmatched() const { return unmatched; }
  // The line that no keyword matched when Unmatched, else empty.
  const char* BadToken() const { return badToken.c_str(); }
  // True when the loop ended at a block without its ')'.
  bool Unclosed() const { return unclosed; }

 private:
  char* cursor;
  const nxTokenEntry* table;
  const char* unmatchedFormat;
  bool unmatched = false;
  std::string badToken;
  bool unclosed = false;
  bool done = false;
};

// The load under way for as long as it lives: the entry points of the reader (world file,
// WORLD statement, library) open one; one opened while another is under way joins it, so a
// library read for a world stops and fails with the world.
class nxLoadScope {
 public:
  explicit nxLoadScope(nxLoadErrors errors);
  ~nxLoadScope();
  nxLoadScope(const nxLoadScope&) = delete;
  nxLoadScope& operator=(const nxLoadScope&) = delete;

  // The load's result so far: ok as the reader found the file, unless an error stopped it.
  nxLoadResult Result(bool readerOk) const;

  struct State;

 private:
  State* state;
  State* outer;
};

// An error message of the reader (message type 2): printed, and kept for the load's result.
// After an error has stopped the load, nothing more is printed.
void LoaderError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// After the error messages of a statement-level error: the process's fatal-error hook with
// (0, false), and the end of the load when it stops at the first error. Outside a load the hook
// is called and the caller goes on.
void LoaderFatal();
// True once an error has stopped the load under way: the statement loops end.
bool LoaderStopped();
// The statement has data; otherwise "Expected parameters instead of '...'" and the fatal call.
bool LoaderNeedData(const nxStatement& statement);
// The name fits an object name; otherwise a message naming the limit and the fatal call. A
// missing name counts as empty and fits.
bool LoaderCheckName(const char* name, const char* what);
// ScanParams gave the expected number of conversions; otherwise "Bad data for ..." and the
// fatal call (ScanParams refuses words longer than their destinations).
bool LoaderCheckScan(int got, int expected, const char* keyword, const char* data);
// The keyword of a table entry by its id, for messages.
const char* LoaderKeyword(const nxTokenEntry* table, int id);

#endif
