// Words and numbers of the converter's text formats. Words split at any white space, so files
// with tabs or CR LF line ends read like the others; numbers are range-checked, never overflow.
#ifndef NX_MESHCONV_TEXTSCAN_H
#define NX_MESHCONV_TEXTSCAN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nxmeshtext {

enum NumberRead {
  kNoNumber,  // nothing that starts a number: the value is 0
  kNumber,
  kBadNumber  // a number outside the type's range (or not finite): the value is 0
};

inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) p++;
  return p;
}

inline const char* WordEnd(const char* p) {
  while (*p && !IsSpace(*p)) p++;
  return p;
}

// Reads a float right at p (leading white space skipped); p moves behind what was read.
NumberRead ReadFloat(const char*& p, float* value);
namespace textscan_detail {

extern const double kPowers[23];
extern const double kInversePowers[23];
// Every number from start on (p at its leading white space): the quick way once more, then the
// full reader. Kept out of line, so that the quick way below stays small where it is inlined.
__attribute__((noinline)) NumberRead ReadFloatFully(const char*& p, const char* start,
                                                    const char* end, float* value);

}  // namespace textscan_detail

namespace textscan_detail {

// The digits from q on appended to *digits (wrapping round past 64 bits), q moved behind them.
// With kEndsInLineEnd the text's last byte is no digit, so that it ends every run of digits
// before end: the end need not be looked at, and two digits are taken in a step.
template <bool kEndsInLineEnd>
__attribute__((always_inline)) inline void TakeDigits(const char*& q, const char* const end,
                                                      uint64_t* digits) {
  uint64_t value = *digits;
  if (kEndsInLineEnd) {
    for (;;) {
      const unsigned a = unsigned(q[0] - '0');
      if (a >= 10) break;
      const unsigned b = unsigned(q[1] - '0');  // q[0] is a digit, so q[1] is within the text
      if (b >= 10) {
        value = value * 10 + a;
        q++;
        break;
      }
      value = value * 100 + (a * 10 + b);
      q += 2;
    }
  } else {
    while (q < end && unsigned(*q - '0') < 10) value = value * 10 + unsigned(*q++ - '0');
  }
  *digits = value;
}

// The exponent at q (its 'e' or 'E') of one to three digits, added to *power, and q moved behind
// it; false, and nothing moved, for any other, or where the power would pass 10^22 either way
// (no exact double beyond).
template <bool kEndsInLineEnd>
__attribute__((always_inline)) inline bool TakeExponent(const char*& q, const char* const end,
                                                        int* power) {
  const char* e = q + 1;  // in text that ends in a line end, q is none
  const bool inText = kEndsInLineEnd || e < end;
  const bool down = inText && *e == '-';
  e += inText && (*e == '-' || *e == '+') ? 1 : 0;
  const char* const first = e;
  int exponent = 0;
  while ((kEndsInLineEnd || e < end) && unsigned(*e - '0') < 10) {
    if (e - first == 3) return false;
    exponent = exponent * 10 + (*e++ - '0');
  }
  if (e == first) return false;
  const int scaled = *power + (down ? -exponent : exponent);
  if (scaled < -22 || scaled > 22) return false;
  *power = scaled;
  q = e;
  return true;
}

// A number right at p, which is no white space (or is end). With kEndsInLineEnd the text goes
// on from p at least to a line end, so that p is within it.
template <bool kEndsInLineEnd>
__attribute__((always_inline)) inline NumberRead ReadFloatAt(const char*& p, const char* const end,
                                                             float* value) {
  const bool inside = kEndsInLineEnd || p < end;
  const char* const start = p + (inside && *p == '+' ? 1 : 0);
  const char* q = start;
  // The minus is looked for where the plus would be: "+-1" has no digit behind its one sign,
  // and goes to the full reader, which names it.
  const bool negative = inside && *p == '-';
  q += negative ? 1 : 0;
  const char* const first = q;
  uint64_t digits = 0;
  if (inside) TakeDigits<kEndsInLineEnd>(q, end, &digits);
  int count = int(q - first), places = 0;
  if ((kEndsInLineEnd || q < end) && *q == '.') {
    const char* const point = ++q;
    TakeDigits<kEndsInLineEnd>(q, end, &digits);
    places = int(q - point);
    count += places;
  }
  // Up to 15 digits always fit 2^53 with at most 15 places: the other bounds matter only above.
  if (unsigned(count - 1) >= 15 &&
      (unsigned(count - 1) >= 19 || places > 22 || digits >= (uint64_t(1) << 53)))
    return ReadFloatFully(p, start, end, value);
  // Exporters write exponents of a few digits ("1.500000e+01"): the digits are then scaled by
  // the power of ten that exponent and places make together.
  int power = -places;
  if ((kEndsInLineEnd || q < end) && (*q | 0x20) == 'e' &&
      !TakeExponent<kEndsInLineEnd>(q, end, &power))
    return ReadFloatFully(p, start, end, value);
  // A line end or a blank behind the number is the usual case: only a byte above a space can be
  // a letter or a point that makes it something else.
  if (kEndsInLineEnd || q < end) {
    const char c = *q;
    if (static_cast<unsigned char>(c) > ' ' &&
        (unsigned((c | 0x20) - 'a') < 26 || c == '.' || c == '_'))
      return ReadFloatFully(p, start, end, value);
  }
  // How far the double lies from a midpoint between floats, in its last places.
  auto fromMidpoint = [](const double d) {
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    return (bits & ((uint64_t(1) << 29) - 1)) - (uint64_t(1) << 28);
  };
  double d;
  if (power > 0) {
    // Both factors exact: the product is the nearest double.
    d = double(int64_t(digits)) * kPowers[power];
    if (fromMidpoint(d) == 0) return ReadFloatFully(p, start, end, value);
  } else {
    d = double(int64_t(digits)) * kInversePowers[-power];
    if (fromMidpoint(d) + 4 <= 8) {
      d = double(int64_t(digits)) / kPowers[-power];
      if (fromMidpoint(d) == 0) return ReadFloatFully(p, start, end, value);
    }
  }
  const float f = float(d);
  *value = negative ? -f : f;
  p = q;
  return kNumber;
}

template <bool kEndsInLineEnd>
__attribute__((always_inline)) inline NumberRead ReadFloatBefore(const char*& p,
                                                                 const char* const end,
                                                                 float* value) {
  while (p < end && IsSpace(*p)) p++;
  // Past the white space the text goes on (when it ends in a line end) to a byte that is not
  // white space, and then at least to the line end; or it has ended.
  if (kEndsInLineEnd && p == end) {
    *value = 0;
    return kNoNumber;
  }
  return ReadFloatAt<kEndsInLineEnd>(p, end, value);
}

}  // namespace textscan_detail

// The same within text that ends at end rather than at a zero.
//
// Inline, as model files are mostly numbers: a plain decimal (a minus, digits, a point, digits)
// whose 19 digits or fewer fit 2^53, with at most 22 places, is read here. The digits and the
// power of ten are then exact doubles and their quotient the nearest double; the product with the
// power's inverse is within two last places of it, near enough unless it falls by a midpoint
// between floats (a float drops a double's low 29 bits), where the quotient itself is taken. The
// nearest float is the float of that double unless the double is such a midpoint: that, and every
// other number, goes to the full reader.
__attribute__((always_inline)) inline NumberRead ReadFloat(const char*& p, const char* const end,
                                                           float* value) {
  return textscan_detail::ReadFloatBefore<false>(p, end, value);
}
// The same in text whose last byte is an LF or a CR (lines with their line ends): read quicker.
__attribute__((always_inline)) inline NumberRead ReadFloatInLines(const char*& p,
                                                                  const char* const end,
                                                                  float* value) {
  return textscan_detail::ReadFloatBefore<true>(p, end, value);
}
// The same with p at the number itself: a byte that is no white space, in such text.
__attribute__((always_inline)) inline NumberRead ReadFloatAtInLines(const char*& p,
                                                                    const char* const end,
                                                                    float* value) {
  return textscan_detail::ReadFloatAt<true>(p, end, value);
}
// Reads an integer that starts right at p (a sign or a digit; no white space is skipped).
NumberRead ReadInt(const char*& p, int* value);
// The same in 64 bits, for indices that the caller works out before it checks them: false when
// nothing starts an integer at p. A value beyond 64 bits reads as a value no index can have.
bool ReadInt64(const char*& p, int64_t* value);
// The same for the word at p, white space skipped, which must be an integer whole: false, with p
// at the word (at the zero when there is none), for any other word.
bool WholeInt64(const char*& p, int64_t* value);

// The first line end (LF or CR) from p on, or end. Lines are short: sixteen bytes are looked at
// in one step rather than searched twice, once for each end.
__attribute__((always_inline)) inline const char* FindLineEnd(const char* p,
                                                              const char* const end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int ends =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)));
    if (ends) return p + __builtin_ctz(unsigned(ends));
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') p++;
  return p;
}

// The lines of a text held in memory; LF, CR LF and a CR alone each end a line.
class nxTextLines {
 public:
  nxTextLines(const char* text, size_t size) : p(text), end(text + size) {}
  // The next line, from *line to *lineEnd without its line end; false at the end of the text.
  bool Next(const char** line, const char** lineEnd);

 private:
  const char* p;
  const char* const end;
};

// The lines of a stream, read a block at a time into a buffer that is used again and again: a
// large file never lies whole in memory. The line ends are those of nxTextLines.
class nxStreamLines {
 public:
  explicit nxStreamLines(FILE* input) : input(input), buffer(size_t(1) << 16) {}
  // The next line, valid until the next call; false at the end of the stream.
  bool Next(const char** line, const char** lineEnd);
  // The whole lines that are read and not yet taken, their line ends included (at least one
  // line, or the stream's last line without its end), valid until the next call; false at the
  // end of the stream. For a reader that splits lines as it reads them, so that a line need not
  // be looked at twice: no line end lies in the middle of a CR LF.
  bool NextPiece(const char** text, const char** textEnd);

 private:
  // Moves what is unread to the front and reads more behind it; false when nothing came.
  bool Fill();

  FILE* input;
  std::vector<char> buffer;
  size_t begin = 0, filled = 0;  // the unread part of the buffer
  bool ended = false;
};

}  // namespace nxmeshtext

#endif
