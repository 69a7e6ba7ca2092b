/*
 * Helper functions that the rest of the program calls directly, none of which keep state between
 * calls. Path expansion builds its result in a std::string, component by component, and hands it
 * out through StrNew as an array the caller must delete. The two number readers let the C library
 * parse, then have a shared check refuse whatever it took too generously. The permutation walk
 * validates its arguments once, then recurses over a fixed array on the stack.
 */
#include "util/helpers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string CurrentDirectory(const char* injected) {
  std::string dir;
  if (injected) {
    dir = injected;
  } else {
    dir = platform::CurrentFolder();
    if (dir.empty()) dir = "/";
  }
  for (char& c : dir)
    if (c == '\\') c = '/';
  return dir;
}

// Drops the last component; "/" and the home marker "~/" are roots that stay.
void RemoveLastComponent(std::string& result) {
  // Otherwise the result keeps its trailing slash: "/a/b/" becomes "/a/". A relative start such as
  // "work" is emptied and becomes "/".
  if (result.empty() || result == "/" || result == "~/") return;
  while (!result.empty() && result.back() == '/') result.pop_back();
  while (!result.empty() && result.back() != '/') result.pop_back();
  if (result.empty() || result == "~") result += '/';
}

// Fills indices from position onward, with one bit in used for each index already taken. For count
// 3 and depth 2 the calls get 01, 02, 10, 12, 20, 21. A true from the callback unwinds every level
// at once.
bool Permute(int count, int depth, int position, uint32_t used, int* indices,
             nxPermutationCallback callback, void* user) {
  if (position == depth) return callback(indices, depth, user);
  for (int i = 0; i < count; i++) {
    const uint32_t bit = uint32_t(1) << i;
    if (used & bit) continue;
    indices[position] = i;
    if (Permute(count, depth, position + 1, used | bit, indices, callback, user)) return true;
  }
  return false;
}

bool IsBlank(const char c) { return c == ' ' || c == '\t'; }

// Whether the number read from start to end is all of the text, bar blanks, and is written only
// with the characters given (the C library's readers also take "0x", "nan" and "inf").
bool IsWholeText(const char* const start, const char* const end, const char* const allowed) {
  // The C library leaves end at start when it found no number.
  if (end == start) return false;
  for (const char* p = start; p < end; ++p)
    if (!std::strchr(allowed, *p)) return false;
  const char* rest = end;
  while (IsBlank(*rest)) ++rest;
  return *rest == 0;
}

}  // namespace

char* ExpandPath(const char* path, const char* currentDir) {
  if (!path) return nullptr;

  std::string result;
  const char* p = path;
  if (IsSeparator(*p)) {
    result = "/";
    while (IsSeparator(*p)) p++;
  } else {
    result = CurrentDirectory(currentDir);
  }

  // Once the result reaches kMaxPath characters the rest of the path is ignored, so a later ".."
  // no longer shortens it. The last component may overshoot, hence the cut after the loop.
  while (*p && result.size() <= kMaxPath - 1) {
    const char* const start = p;
    while (*p && !IsSeparator(*p)) p++;
    const std::string component(start, p);
    // Keeps a trailing separator of the input. From "/home", "x/../y" goes through "/home/x/" and
    // "/home/" to "/home/y".
    const bool followedBySeparator = *p != 0;
    while (IsSeparator(*p)) p++;

    if (component == "..") {
      RemoveLastComponent(result);
    } else if (component == "." || component.empty()) {
      // adds nothing
    } else if (component == "~") {
      result = "~/";
    } else {
      if (!result.empty() && result.back() != '/') result += '/';
      result += component;
      if (followedBySeparator) result += '/';
    }
  }
  if (result.size() > kMaxPath) result.resize(kMaxPath);

  return StrNew(result.c_str());
}

void SplitPath(const char* path, char* dir, size_t dirSize, char* name, size_t nameSize) {
  if (!path) path = "";
  // Stays 0 without a separator, which leaves the directory empty and makes the whole path the
  // name.
  size_t split = 0;
  for (size_t i = 0; path[i]; i++)
    if (IsSeparator(path[i])) split = i + 1;

  const auto copyCut = [](char* to, size_t size, const char* from, size_t length) {
    if (!to || size == 0) return;
    if (length > size - 1) length = size - 1;
    std::memcpy(to, from, length);
    to[length] = 0;
  };
  copyCut(dir, dirSize, path, split);
  copyCut(name, nameSize, path + split, std::strlen(path + split));
}

// n & (n - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4.
bool IsPowerOf2(int n) { return n > 0 && (n & (n - 1)) == 0; }

int NextPowerOf2(int n) {
  int power = 1;
  while (power < n && power < (1 << 30)) power <<= 1;
  return power;
}

void ForEachPermutation(int count, int depth, nxPermutationCallback callback, void* user) {
  // More than 32 would overrun both the array and the bits of used.
  if (!callback || count < 1 || count > 32 || depth < 1 || depth > count) return;
  int indices[32];
  Permute(count, depth, 0, 0, indices, callback, user);
}

char* StrNew(const char* text) {
  if (!text) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* const copy = new char[size];
  std::memcpy(copy, text, size);
  return copy;
}

char* StrNew(const char* data, size_t length) {
  char* const copy = new char[length + 1];
  if (length) std::memcpy(copy, data, length);
  copy[length] = 0;
  return copy;
}

bool ReadWholeNumber(const char* text, int64_t& value) {
  if (!text) return false;
  while (IsBlank(*text)) ++text;
  char* end = nullptr;
  // strtoll sets errno only on failure, so an old ERANGE would refuse a good number.
  errno = 0;
  const long long read = std::strtoll(text, &end, 10);
  if (errno == ERANGE || !IsWholeText(text, end, "+-0123456789")) return false;
  value = read;
  return true;
}

bool ReadDecimalNumber(const char* text, float& value) {
  if (!text) return false;
  while (IsBlank(*text)) ++text;
  char* end = nullptr;
  const float read = std::strtof(text, &end);
  // Overflow arrives as infinity and is refused; a value too small for a float is accepted as
  // read.
  if (!IsWholeText(text, end, "+-0123456789.eE") || !std::isfinite(read)) return false;
  value = read;
  return true;
}

int RandomRange(int a, int b) {
  const int low = a < b ? a : b;
  const int high = a < b ? b : a;
  // In 64 bits, since the span of the full int range does not fit an int. Bounds 5 and 2 give low
  // 2 and span 4, so 2 to 5.
  const int64_t span = int64_t(high) - low + 1;
  return static_cast<int>(low + std::rand() % span);
}

// The reader compares every keyword through this: ASCII folding in line, with no call into the
// C library's locale for each character.
static inline int FoldAscii(const unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int StrNCaseCmp(const char* const a, const char* const b, const size_t length) {
  for (size_t i = 0; i < length; i++) {
    const int x = FoldAscii(static_cast<unsigned char>(a[i]));
    const int y = FoldAscii(static_cast<unsigned char>(b[i]));
    // Stopping at a shared 0 byte is what lets StrCaseCmp pass SIZE_MAX as the length.
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

int StrCaseCmp(const char* const a, const char* const b) { return StrNCaseCmp(a, b, SIZE_MAX); }
