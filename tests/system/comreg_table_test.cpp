// Id text form and interface maps.
#include <gtest/gtest.h>

#include <cstring>

#include "system/iface/base.h"
#include "system/iface/driver3d.h"
#include "system/iface/os2windowcallback.h"

namespace {

TEST(GUIDText, WritesLowerCaseAndReadsBack) {
  // The text takes 36 characters; the extra byte holds the terminating zero.
  char text[kGuidTextLength + 1];
  ASSERT_TRUE(nxGUIDToText(IID_nxOS2WindowCallback, text, sizeof(text)));
  EXPECT_STREQ("d7dd2ba0-8511-11d2-8a95-b92fca0d7938", text);

  nxGUID id;
  ASSERT_TRUE(nxGUIDFromText("D7DD2BA0-8511-11d2-8A95-B92FCA0D7938", &id));
  EXPECT_EQ(IID_nxOS2WindowCallback, id);
  // Compares the raw bytes as well, so the parsed fields must lie in memory just as in the
  // constant, whatever the comparison operator looks at.
  EXPECT_EQ(0, std::memcmp(&id, &IID_nxOS2WindowCallback, sizeof(id)));
}

TEST(GUIDText, RefusesShortOrMalformedText) {
  const nxGUID untouched = IID_nxDriver3D;
  const char* const bad[] = {
      "",
      "46197003",
      "46197003-53f9-11d2-9c9a-00ea4ec1007",   // one digit short
      "46197003-53f9-11d2-9c9a00ea4ec10070-",  // dash misplaced
      "46197003-53f9-11d2-9c9a-00ea4ec1007g",  // not hexadecimal
      "4619700-353f9-11d2-9c9a-00ea4ec10070",
      "{46197003-53f9-11d2-9c9a-00ea4ec10070}",
  };
  for (const char* text : bad) {
    // Starts from a valid id, so a parser that stored some fields before meeting the bad character
    // would be caught by the second check.
    nxGUID id = untouched;
    EXPECT_FALSE(nxGUIDFromText(text, &id)) << text;
    EXPECT_EQ(untouched, id) << text;
  }
  // One byte too small: the 36 characters would fit but not the terminating zero, and the call
  // must refuse rather than cut.
  char small[kGuidTextLength];
  EXPECT_FALSE(nxGUIDToText(untouched, small, sizeof(small)));
}

TEST(GUIDText, ReadsOnlyThe36LeadingCharacters) {
  nxGUID id;
  ASSERT_TRUE(nxGUIDFromText("46197003-53f9-11d2-9c9a-00ea4ec10070 trailing", &id));
  EXPECT_EQ(IID_nxDriver3D, id);
}

// An object with two embedded interfaces and a function entry, as engine objects carry them.
const nxIID IID_First = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
const nxIID IID_Second = {2, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
const nxIID IID_ByFunc = {3, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
const nxIID IID_Unknown = {4, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

// An embedded interface that keeps no count of its own but changes the one its owner points it at.
// Reaching 0 deletes nothing, so the test objects can live on the stack.
class Counted : public nxBase {
 public:
  int* count = nullptr;
  nxResult QueryInterface(const nxIID&, void**) override { return kENointerface; }
  uint32_t AddRef() override { return ++*count; }
  uint32_t Release() override { return --*count; }
};

class TwoFaced {
 public:
  virtual ~TwoFaced() = default;
  int refs = 0;
  // Moves the interfaces further from the start of the object, so a lookup that ignored the member
  // offset in the map would return a wrong address.
  char padding[13] = {};
  Counted first;
  Counted second;
  // Both interfaces count in the same refs, so the test sees a reference whichever one was handed
  // out.
  TwoFaced() { first.count = second.count = &refs; }
};

int funcCalls = 0;
// Gives its data argument back as the refusal code, which lets the test recognise where a result
// came from. On success it adds no reference, hence the expected count of 0 for IID_ByFunc.
nxResult AnswerByFunc(void* object, uintptr_t data, const nxIID& iid, void** out) {
  funcCalls++;
  if (iid != IID_ByFunc) return static_cast<nxResult>(data);
  *out = &static_cast<TwoFaced*>(object)->second;
  return kOk;
}

TEST(QueryInterfaceByTable, AnswersFromTheMap) {
  // Order matters here. For IID_Second the first entry does not match, the function refuses with
  // 0x80001234, and the third entry then answers: one function call, one reference.
  static const nxInterfaceEntry map[] = {
      NX_INTERFACE_ENTRY(IID_First, TwoFaced, first),
      NX_INTERFACE_FUNC_ENTRY(nullptr, AnswerByFunc, static_cast<uintptr_t>(0x80001234u)),
      NX_INTERFACE_ENTRY(IID_Second, TwoFaced, second),
      NX_INTERFACE_END,
  };
  TwoFaced object;
  struct Case {
    const nxIID* iid;
    nxResult result;
    void* expected;
    int refs;
    int funcCalls;
  } cases[] = {
      // The base id gives the first entry's interface even though the function would answer.
      {&IID_nxBase, kOk, &object.first, 1, 0},
      {&IID_First, kOk, &object.first, 1, 0},
      // The catch-all function entry is tried first and refuses, then the embedded entry.
      {&IID_Second, kOk, &object.second, 1, 1},
      // A function entry hands out its own answer.
      {&IID_ByFunc, kOk, &object.second, 0, 1},
      // No match: the last function result, not the generic code.
      {&IID_Unknown, static_cast<nxResult>(0x80001234u), nullptr, 0, 1},
  };
  for (const Case& c : cases) {
    object.refs = 0;
    funcCalls = 0;
    // Starts non-null, so the null expected for the unknown id must have been written by the call.
    void* out = &object;
    EXPECT_EQ(c.result, QueryInterfaceByTable(&object, map, *c.iid, &out)) << c.iid->data1;
    EXPECT_EQ(c.expected, out) << c.iid->data1;
    EXPECT_EQ(c.refs, object.refs) << c.iid->data1;
    EXPECT_EQ(c.funcCalls, funcCalls) << c.iid->data1;
  }
}

TEST(QueryInterfaceByTable, NoMatchWithoutFunctionsIsNoInterface) {
  static const nxInterfaceEntry map[] = {
      NX_INTERFACE_ENTRY(IID_First, TwoFaced, first),
      NX_INTERFACE_END,
  };
  TwoFaced object;
  void* out = &object;
  // With no function entry there is no earlier refusal to pass on, so the generic code comes back
  // and the output is cleared.
  EXPECT_EQ(kENointerface, QueryInterfaceByTable(&object, map, IID_Second, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, object.refs);
}

}  // namespace
