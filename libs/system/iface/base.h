// The COM-style conventions every interface follows: result codes, nxBase, interface maps.
#ifndef NX_SYSTEM_IFACE_BASE_H
#define NX_SYSTEM_IFACE_BASE_H

#include <cstdint>
#include <cstring>

#include "system/iface/guid.h"

// Result codes: negative is failure.
typedef int32_t nxResult;
const nxResult kOk = 0;
const nxResult kEFail = static_cast<nxResult>(0x80004005u);
// Class name not in the registry; registration record missing.
const nxResult kENotfound = static_cast<nxResult>(0x8000FFFFu);
const nxResult kENointerface = static_cast<nxResult>(0x80000004u);
const nxResult kEClassnotreg = static_cast<nxResult>(0x80040154u);
// The component library cannot be loaded.
const nxResult kELibnotloaded = static_cast<nxResult>(0x800401F8u);
// The component library has no DllGetClassObject.
const nxResult kENoentrypoint = static_cast<nxResult>(0x800401F9u);

inline bool nxSucceeded(const nxResult result) { return result >= 0; }
inline bool nxFailed(const nxResult result) { return result < 0; }

// The first three operations of every interface. Interfaces are never deleted through a
// pointer to them: Release decides.
class nxBase {
 public:
  virtual nxResult QueryInterface(const nxIID& iid, void** out) = 0;
  // Both return the new reference count.
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~nxBase() = default;
};

// A query answered by a function of the class rather than by an embedded interface.
typedef nxResult (*nxInterfaceFunc)(void* object, uintptr_t data, const nxIID& iid, void** out);

// One entry of a class's interface map, a static table that ends with an entry whose kind is 0.
struct nxInterfaceEntry {
  // Null matches any id.
  const nxIID* iid;
  // kInterfaceEmbedded, or an nxInterfaceFunc stored as an integer; 0 ends the map.
  intptr_t kind;
  // For kInterfaceEmbedded the byte offset of the interface inside the object, else the
  // data handed to the function.
  uintptr_t data;
};

const intptr_t kInterfaceEmbedded = -1;

// Byte offset of a data member, also for classes with virtual functions (where offsetof is
// not defined by the language). A pointer to a data member holds the member's offset in the
// Itanium C++ ABI, which every compiler we build with follows.
template <class Object, class Member>
inline uintptr_t nxMemberOffset(Member Object::*member) {
  static_assert(sizeof(member) == sizeof(ptrdiff_t), "pointer to data member is an offset");
  ptrdiff_t offset;
  std::memcpy(&offset, &member, sizeof(offset));
  return static_cast<uintptr_t>(offset);
}

// Map entries: an interface embedded as member `member` of `Class`, a function entry, the end.
#define NX_INTERFACE_ENTRY(iidRef, Class, member) \
  nxInterfaceEntry { &(iidRef), kInterfaceEmbedded, nxMemberOffset(&Class::member) }
#define NX_INTERFACE_FUNC_ENTRY(iidPtr, func, data)                                  \
  nxInterfaceEntry {                                                                 \
    (iidPtr), reinterpret_cast<intptr_t>(static_cast<nxInterfaceFunc>(func)), (data) \
  }
#define NX_INTERFACE_END \
  nxInterfaceEntry { nullptr, 0, 0 }

// Answers QueryInterface from an interface map: the base-interface id gives the first
// entry's embedded interface; otherwise the first matching embedded entry or the first
// function entry that answers 0. The interface handed out gets a reference.
nxResult QueryInterfaceByTable(void* object, const nxInterfaceEntry* map, const nxIID& iid,
                               void** out);

#endif
