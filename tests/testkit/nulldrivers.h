// A 3D driver and a 2D driver that draw nothing, for tests of what calls them rather than of
// drawing: every call succeeds or answers "none", the frame size is what the test sets, and
// neither counts references. Fakes that log, fail or answer differently derive from them and
// override what they need; header only, so that plug-in libraries built for tests use it too.
#ifndef NX_TESTS_TESTKIT_NULLDRIVERS_H
#define NX_TESTS_TESTKIT_NULLDRIVERS_H

#include <cstdint>

#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"

// Stands in for the drivers with calls that keep no state, so code that talks to them can run
// without a display. Calls that hand out a pointer set it to null and return a failure code, while
// state queries write a fixed value and return kOk; only the frame size comes from fields. Results
// are written without a check, so callers must pass valid out pointers. The two classes do not
// know each other: a fake that needs a 2D driver behind the 3D one overrides GetDriver2D.
class nxNullDriver2D : public nxDriver2D {
 public:
  // No interface is granted. The pointer is cleared as well, so a caller that tests it instead of
  // the result also sees the refusal.
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  // With a constant 1, Release never reports zero and never deletes the object, so whoever created
  // a fake decides when it goes.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult BeginDraw() override { return kOk; }
  nxResult FinishDraw() override { return kOk; }
  nxResult Print(const nxIntRect*) override { return kOk; }
  nxResult Clear(int) override { return kOk; }
  nxResult ClearAll(int) override { return kOk; }
  nxResult DrawLine(float, float, float, float, int) override { return kOk; }
  nxResult DrawBox(int, int, int, int, int) override { return kOk; }
  // Gives 1 instead of kOk and leaves the four coordinates as they were passed.
  nxResult ClipLine(float*, float*, float*, float*, int, int, int, int) override { return 1; }
  nxResult DrawPixel(int, int, int) override { return kOk; }
  nxResult DrawPixmap(nxDriverTexture*, int, int, int, int, int, int, int, int) override {
    return kOk;
  }
  nxResult DoubleBuffer(bool) override { return kOk; }
  // DoubleBuffer stores nothing, so the answer is false even right after DoubleBuffer(true).
  nxResult GetDoubleBufferState(bool* on) override {
    *on = false;
    return kOk;
  }
  // No area is made, and RestoreArea and FreeArea ignore whatever they are given.
  nxResult SaveArea(nxDriverArea** area, int, int, int, int) override {
    *area = nullptr;
    return kEFail;
  }
  nxResult RestoreArea(nxDriverArea*, bool) override { return kOk; }
  nxResult FreeArea(nxDriverArea*) override { return kOk; }
  // Four zeros, whatever SetClipRect was given before.
  nxResult GetClipRect(int* a, int* b, int* c, int* d) override {
    *a = *b = *c = *d = 0;
    return kOk;
  }
  nxResult SetClipRect(int, int, int, int) override { return kOk; }
  nxResult SetMouseCursor(int, nxDriverTexture*) override { return kEFail; }
  nxResult SetMousePosition(int, int) override { return kOk; }
  nxResult GetPixelAt(int, int, uint8_t** pixel) override {
    *pixel = nullptr;
    return kEFail;
  }
  nxResult Write(int, int, int, int, const char*) override { return kOk; }
  nxResult SetFontID(int) override { return kOk; }
  nxResult PerformExtension(const char*) override { return kEFail; }
};

// Without a 2D driver or a texture manager: a fake that has them answers for them.
class nxNullDriver3D : public nxDriver3D {
 public:
  // Read at each GetWidth or GetHeight call, so after a test changes them the next call reports
  // the new size.
  int width = 320, height = 200;

  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult Initialize() override { return kOk; }
  nxResult Open(const char*) override { return kOk; }
  nxResult Close() override { return kOk; }
  nxResult BeginDraw(int) override { return kOk; }
  nxResult FinishDraw() override { return kOk; }
  nxResult Print(const nxIntRect*) override { return kOk; }
  nxResult DrawPolygon(const nxDrawRecord*) override { return kOk; }
  nxResult DrawLine(const nxVec3&, const nxVec3&, float, int) override { return kOk; }
  nxResult StartPolygonFX(nxDriverTexture*, uint32_t) override { return kOk; }
  nxResult FinishPolygonFX() override { return kOk; }
  nxResult DrawPolygonFX(const nxDrawRecordFX*) override { return kOk; }
  nxResult GetFogMode(int* mode) override {
    *mode = kFogNone;
    return kOk;
  }
  nxResult OpenFogObject(uint32_t, const nxFog*) override { return kOk; }
  nxResult DrawFogPolygon(uint32_t, const nxFogRecord*, int) override { return kOk; }
  nxResult CloseFogObject(uint32_t) override { return kOk; }
  nxResult SetRenderState(int, int32_t) override { return kOk; }
  // Zero for every state, even one just set, so a caller that saves a state and puts it back hands
  // over 0.
  nxResult GetRenderState(int, int32_t* value) override {
    *value = 0;
    return kOk;
  }
  nxResult DumpCache() override { return kOk; }
  nxResult ClearCache() override { return kOk; }
  nxResult GetWidth(int* w) override {
    *w = width;
    return kOk;
  }
  nxResult GetHeight(int* h) override {
    *h = height;
    return kOk;
  }
  nxResult NeedsPO2Maps() override { return 1; }
  nxResult GetMaximumAspectRatio(int* ratio) override {
    *ratio = 8;
    return kOk;
  }
  nxResult GetZBufPoint(int, int, uint32_t** entry) override {
    *entry = nullptr;
    return kEFail;
  }
  nxResult GetDriver2D(nxDriver2D** driver) override {
    *driver = nullptr;
    return kEFail;
  }
  nxResult GetTextureManager(nxTextureManager** manager) override {
    *manager = nullptr;
    return kEFail;
  }
};

#endif
