#include "util/tokenparser.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

constexpr size_t kBufferSize = 256;
char lastBadToken[kBufferSize];
char scriptToken[kBufferSize];

// The three scanners do not agree on what a blank is.
bool IsStatementBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsScanBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }
bool IsScriptBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(unsigned char c) { return IsLetter(c) || IsDigit(c); }

void CopyCut(char* buffer, const char* text, size_t length)
{
  if (length > kBufferSize - 1)
    length = kBufferSize - 1;
  memcpy(buffer, text, length);
  buffer[length] = 0;
}

char* SkipStatementBlanks(char* p)
{
  while (IsStatementBlank(*p))
    p++;
  return p;
}

const char* SkipScanBlanks(const char* p)
{
  while (IsScanBlank(*p))
    p++;
  return p;
}

const char* SkipRun(const char* p, const char* set)
{
  while (*p && strchr(set, *p))
    p++;
  return p;
}

// atoi without its undefined behaviour on overflow.
int32_t ReadInt(const char* p)
{
  const long value = strtol(p, nullptr, 10);
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return int32_t(value);
}

// atof rounded to single precision; values beyond the float range become infinities.
float ReadFloat(const char* p)
{
  const double value = strtod(p, nullptr);
  if (value > FLT_MAX)
    return HUGE_VALF;
  if (value < -FLT_MAX)
    return -HUGE_VALF;
  return float(value);
}

}  // namespace

// ---- Statement scanner ----

int nxTokenParser::NextObject(char** cursor, const nxTokenEntry* table, char** name, char** data)
{
  char* p = SkipStatementBlanks(*cursor);
  while (*p == ';')
  {
    while (*p && *p != '\n')
      p++;
    if (*p)
      p++;
    p = SkipStatementBlanks(p);
  }
  *cursor = p;
  if (!*p)
    return -2;

  const nxTokenEntry* row = table;
  for (; row->id != 0; row++)
    if (strncasecmp(p, row->keyword, strlen(row->keyword)) == 0)
      break;
  if (row->id == 0)
  {
    char* end = p;
    while (*end && *end != '\n')
      end++;
    *end = 0;
    CopyCut(lastBadToken, p, size_t(end - p));
    return -1;
  }

  p = SkipStatementBlanks(p + strlen(row->keyword));
  char* foundName = nullptr;
  if (*p == '\'')
  {
    foundName = ++p;
    while (*p && *p != '\'')
      p++;
    if (*p)
      *p++ = 0;
  }

  p = SkipStatementBlanks(p);
  char* foundData = nullptr;
  if (*p == '=')
  {
    foundData = p = SkipStatementBlanks(p + 1);
    while (static_cast<unsigned char>(*p) >= 33 && static_cast<unsigned char>(*p) <= 127)
      p++;
    if (*p)
      *p++ = 0;
  }
  else if (*p == '(')
  {
    foundData = ++p;
    for (int depth = 1; *p; p++)
    {
      if (*p == '(')
        depth++;
      else if (*p == ')' && --depth == 0)
      {
        *p++ = 0;
        break;
      }
    }
  }

  *cursor = p;
  if (name)
    *name = foundName;
  if (data)
    *data = foundData;
  return row->id;
}

int nxTokenParser::NextCommand(char** cursor, const nxTokenEntry* table, char** data)
{
  char* name;
  return NextObject(cursor, table, &name, data);
}

const char* nxTokenParser::LastBadToken() { return lastBadToken; }

// ---- ScanParams ----

namespace {

// Hands out the destinations in order and reports a call whose destinations do not fit its format.
class ScanArgs
{
public:
  ScanArgs(const nxScanArg* args, size_t count, const char* format) : args(args), count(count), format(format) {}

  void* Pointer(nxScanArg::Kind kind, char conversion)
  {
    if (next < count && args[next].kind == kind)
      return args[next++].pointer;
    Mismatch(conversion);
    return nullptr;
  }

  bool Capacity(char conversion, size_t* capacity)
  {
    if (next < count && args[next].kind == nxScanArg::CAPACITY)
    {
      *capacity = args[next++].capacity;
      return true;
    }
    Mismatch(conversion);
    return false;
  }

  void TooLong(char conversion, size_t capacity) const
  {
    fprintf(stderr, "ScanParams: value for %%%c does not fit its destination of %zu in format \"%s\"\n", conversion,
            capacity, format);
  }

private:
  void Mismatch(char conversion) const
  {
    fprintf(stderr, "ScanParams: destination %zu does not suit %%%c in format \"%s\"\n", next + 1, conversion,
            format);
  }

  const nxScanArg* args;
  size_t count;
  const char* format;
  size_t next = 0;
};

// Reads a %D or %F list; false when the list has more items than the array holds.
template <typename T>
bool ReadList(const char** text, T* array, size_t capacity, int32_t* count, const char* starts, const char* run,
              T (*read)(const char*))
{
  const char* t = *text;
  size_t stored = 0;
  bool fits = true;
  while (*t && strchr(starts, *t))
  {
    if (stored == capacity)
    {
      fits = false;
      break;
    }
    array[stored++] = read(t);
    t = SkipScanBlanks(SkipRun(t, run));
    if (*t != ',')
      break;
    t = SkipScanBlanks(t + 1);
  }
  *count = int32_t(stored);
  *text = t;
  return fits;
}

}  // namespace

int ScanParamsList(const char* text, const char* format, const nxScanArg* list, size_t listCount)
{
  if (!text)
    text = "";
  if (!format)
    return -1;
  ScanArgs args(list, listCount, format);
  const char* t = SkipScanBlanks(text);
  int count = 0;

  for (const char* f = format; *f;)
  {
    if (IsScanBlank(*f))
    {
      t = SkipScanBlanks(t);
      f++;
      continue;
    }
    if (*f != '%')
    {
      if (*t != *f)
        return -1;
      t++;
      f++;
      continue;
    }
    if (!*++f)
      break;
    const char conversion = *f++;
    if (!strchr("dfbsDF", conversion))
      continue;

    t = SkipScanBlanks(t);
    switch (conversion)
    {
      case 'd':
      {
        int32_t* const out = static_cast<int32_t*>(args.Pointer(nxScanArg::INT, conversion));
        if (!out)
          return -1;
        *out = ReadInt(t);
        t = SkipScanBlanks(SkipRun(t, "0123456789+-"));
        break;
      }
      case 'f':
      {
        float* const out = static_cast<float*>(args.Pointer(nxScanArg::FLOAT, conversion));
        if (!out)
          return -1;
        *out = ReadFloat(t);
        t = SkipScanBlanks(SkipRun(t, "0123456789.eE+-"));
        break;
      }
      case 'b':
      {
        int32_t* const out = static_cast<int32_t*>(args.Pointer(nxScanArg::INT, conversion));
        if (!out)
          return -1;
        size_t length = 0;
        while (IsWordChar(t[length]))
          length++;
        *out = 0;
        for (const char* word : {"yes", "true", "on", "1"})
          if (strncasecmp(t, word, length) == 0)
            *out = 1;
        t = SkipScanBlanks(t + length);
        break;
      }
      case 's':
      {
        char* const out = static_cast<char*>(args.Pointer(nxScanArg::CHAR, conversion));
        size_t capacity = 0;
        if (!out || !args.Capacity(conversion, &capacity))
          return -1;
        const char* word = t;
        size_t length = 0;
        if (*t == '\'')
        {
          word = ++t;
          while (t[length] && t[length] != '\'')
            length++;
          t += length;
          if (*t)
            t++;
        }
        else
        {
          while (IsWordChar(t[length]) || t[length] == '_' || t[length] == '.')
            length++;
          t += length;
        }
        if (length >= capacity)
        {
          args.TooLong(conversion, capacity);
          return -1;
        }
        memcpy(out, word, length);
        out[length] = 0;
        t = SkipScanBlanks(t);
        break;
      }
      case 'D':
      {
        int32_t* const out = static_cast<int32_t*>(args.Pointer(nxScanArg::INT, conversion));
        size_t capacity = 0;
        if (!out || !args.Capacity(conversion, &capacity))
          return -1;
        int32_t* const number = static_cast<int32_t*>(args.Pointer(nxScanArg::INT, conversion));
        if (!number)
          return -1;
        if (!ReadList<int32_t>(&t, out, capacity, number, "0123456789+-", "0123456789+-", ReadInt))
        {
          args.TooLong(conversion, capacity);
          return -1;
        }
        break;
      }
      case 'F':
      {
        float* const out = static_cast<float*>(args.Pointer(nxScanArg::FLOAT, conversion));
        size_t capacity = 0;
        if (!out || !args.Capacity(conversion, &capacity))
          return -1;
        int32_t* const number = static_cast<int32_t*>(args.Pointer(nxScanArg::INT, conversion));
        if (!number)
          return -1;
        if (!ReadList<float>(&t, out, capacity, number, "0123456789.+-eE", "0123456789.eE+-", ReadFloat))
        {
          args.TooLong(conversion, capacity);
          return -1;
        }
        break;
      }
    }
    count++;
  }
  return count;
}

// ---- Script tokenizer ----

const char* ScriptNextToken(char** cursor)
{
  char* p = *cursor;
  for (;;)
  {
    while (IsScriptBlank(*p))
      p++;
    if (*p != ';')
      break;
    while (*p && *p != '\n' && *p != '\r')
      p++;
  }

  const char* start = p;
  size_t length = 0;
  if (!*p)
  {
    *cursor = p;
    return nullptr;
  }
  if (*p == '\'')
  {
    start = ++p;
    while (*p && *p != '\'')
      p++;
    length = size_t(p - start);
    if (*p)
      p++;
  }
  else if (strchr("()=,[]%:{}", *p))
  {
    length = 1;
    p++;
  }
  else if (*p == '.' && !IsDigit(p[1]))
  {
    length = 1;
    p++;
  }
  else if (IsDigit(*p) || *p == '.' || *p == '-')
  {
    while (IsDigit(*p) || *p == '.' || *p == '-')
      p++;
    length = size_t(p - start);
  }
  else if (IsLetter(*p) || *p == '_')
  {
    while (IsLetter(*p) || *p == '_')
      p++;
    length = size_t(p - start);
  }
  else
    return nullptr;

  CopyCut(scriptToken, start, length);
  *cursor = p;
  return scriptToken;
}

int ScriptTokenCompare(char** cursor, const char* word)
{
  const char* token = ScriptNextToken(cursor);
  if (!token || !word)
    return 1;
  return strcmp(token, word);
}

int ScriptTokenInt(char** cursor)
{
  const char* token = ScriptNextToken(cursor);
  if (!token || !(IsDigit(*token) || *token == '-'))
    return 0;
  return ReadInt(token);
}

float ScriptTokenFloat(char** cursor)
{
  const char* token = ScriptNextToken(cursor);
  if (!token || !(IsDigit(*token) || *token == '-' || *token == '.'))
    return 0.0f;
  return ReadFloat(token);
}
