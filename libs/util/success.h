// The answer of a virtual function whose failure the caller must look at.
#ifndef NX_UTIL_SUCCESS_H
#define NX_UTIL_SUCCESS_H

// Whether a step succeeded: a bool that cannot be dropped. A [[nodiscard]] mark on a virtual
// function is not held by every compiler (GCC lets a call through the base class drop it, and an
// override that repeats no mark lets any call drop it), while a [[nodiscard]] type is held at
// every call that returns it. So a virtual function whose false the caller must look at answers
// this instead of a bool. It converts both ways, so that the function answers `return false;`
// and a caller writes `if (!step)` or `const bool ok = step` as with a bool.
class [[nodiscard]] nxSuccess {
 public:
  constexpr nxSuccess(bool value) : succeeded(value) {}
  constexpr operator bool() const { return succeeded; }

 private:
  bool succeeded;
};

#endif
