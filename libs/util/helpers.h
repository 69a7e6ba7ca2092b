// Small free functions shared by all programs: paths, powers of two, index permutations,
// string copies, typed numbers and random integers.
#ifndef NX_UTIL_HELPERS_H
#define NX_UTIL_HELPERS_H

#include <cstddef>
#include <cstdint>

// Longest path the path helpers produce, in characters (without the terminating 0 byte).
constexpr size_t kMaxPath = 260;

// Makes a path absolute and normalised: '/' and '\' both separate components, the result
// uses '/'; "." adds nothing, ".." drops the last component (never the root), and "~"
// restarts the result as "~/", a home marker carried unchanged. A relative path is taken
// from currentDir, or from the process's current directory when currentDir is null.
// Returns a new array owned by the caller (delete[]), or null for a null path.
char* ExpandPath(const char* path, const char* currentDir = nullptr);

// Splits a path behind its last '/' or '\' into the directory part (separator included)
// and the name. A part that does not fit is cut to size - 1 characters; both buffers always
// end with a 0 byte (a buffer of size 0 is left alone).
void SplitPath(const char* path, char* dir, size_t dirSize, char* name, size_t nameSize);

bool IsPowerOf2(int n);
// 1 for n <= 1, else the smallest power of two not below n; at most 2^30.
int NextPowerOf2(int n);

typedef bool (*nxPermutationCallback)(const int* indices, int depth, void* user);
// Calls back with every ordered selection of depth different indices out of 0 .. count - 1,
// in lexicographic order, until the callback returns true. kCount is at most 32 and depth
// between 1 and count; other values give no calls.
void ForEachPermutation(int count, int depth, nxPermutationCallback callback, void* user);

// A new array (delete[]) holding a copy of the text; null for a null text.
char* StrNew(const char* text);
// A new array (delete[]) holding the first length bytes of the data and a 0 byte; data may be
// null when length is 0.
char* StrNew(const char* data, size_t length);

// Compare texts as strcmp does, ignoring the case of ASCII letters; StrNCaseCmp looks at no
// more than the first length characters.
int StrCaseCmp(const char* a, const char* b);
int StrNCaseCmp(const char* a, const char* b, size_t length);

// Numbers as a person types them into a configuration or a command: blanks around the number
// are allowed, nothing else. ReadWholeNumber takes decimal digits with an optional sign; it is
// false for "0x10", "1e3", "12x", "7.5", a text without digits or a value beyond 64 bits.
bool ReadWholeNumber(const char* text, int64_t& value);
// ReadDecimalNumber takes a decimal number with an optional sign, point and exponent ("0.5",
// "-2", "1e3", ".5") rounded to a float; it is false for a hexadecimal number, "nan", "inf", a
// letter behind the number, a text without one, or a value beyond a float's range.
bool ReadDecimalNumber(const char* text, float& value);

// A random integer between a and b inclusive, bounds in either order, from rand().
int RandomRange(int a, int b);

#endif
