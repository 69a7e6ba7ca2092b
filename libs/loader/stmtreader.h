// The statement loop shared by every parser of the world-file reader, and the checks that
// every parser makes the same way: missing data, overlong names, unbalanced blocks, and the
// fatal-error call after a statement-level error.
#ifndef NX_LOADER_STMTREADER_H
#define NX_LOADER_STMTREADER_H

#include <string>

#include "util/tokenparser.h"

// Longest object name (the name object's buffer holds 29 characters and a zero).
const int kLoaderNameMax = 29;

struct nxStatement {
  int id = 0;
  char* name = nullptr;  // null for a statement without a name
  char* data = nullptr;  // null for a statement without data
  char* rest = nullptr;  // the text after the statement
};

class nxLoadContext;

class nxStatementReader {
 public:
  // unmatched: the message printed when no keyword of the table matches (with the offending
  // line for its %s), followed by the fatal-error call; null ends the loop silently.
  nxStatementReader(nxLoadContext& load, char* text, const nxTokenEntry* table,
                    const char* unmatched);

  // The next statement; false at the end of the text, at an unmatched keyword or once an
  // error has stopped the load. A block whose ')' is missing is reported and ends the loop as
  // well.
  bool Next(nxStatement& statement);
  // True when the loop ended at a keyword that the table does not have.
  bool Unmatched() const { return unmatched; }
  // The line that no keyword matched when Unmatched, else empty.
  const char* BadToken() const { return badToken.c_str(); }
  // True when the loop ended at a block without its ')'.
  bool Unclosed() const { return unclosed; }

 private:
  nxLoadContext& load;
  char* cursor;
  const nxTokenEntry* table;
  const char* unmatchedFormat;
  bool unmatched = false;
  std::string badToken;
  bool unclosed = false;
  bool done = false;
};

// The keyword of a table entry by its id, for messages.
const char* LoaderKeyword(const nxTokenEntry* table, int id);

#endif
