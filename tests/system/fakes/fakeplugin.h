// Class ids of the test plug-in's drivers, shared by the plug-in and the tests.
#ifndef NX_TESTS_SYSTEM_FAKEPLUGIN_H
#define NX_TESTS_SYSTEM_FAKEPLUGIN_H

#include "system/iface/guid.h"

inline constexpr nxCLSID CLSID_FakeGraphics = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr nxCLSID CLSID_FakeGraphicsOther = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr nxCLSID CLSID_FakeSound = {0x7E570002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr nxCLSID CLSID_FakeNetDriver = {0x7E570003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr nxCLSID CLSID_FakeNetManager = {0x7E570004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

#endif
