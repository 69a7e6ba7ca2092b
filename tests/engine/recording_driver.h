// A 3D driver that keeps a copy of every record it is handed and the calls around them, for
// the tests of polygon drawing; and a driver texture with a mean colour.
#ifndef NX_TESTS_ENGINE_RECORDING_DRIVER_H
#define NX_TESTS_ENGINE_RECORDING_DRIVER_H

#include <string>
#include <vector>

#include "engine_helpers.h"
#include "system/iface/drawrecords.h"

// Stands in for a 3D driver and its texture, so that tests can check what polygon drawing hands
// over. Draw calls append their name to one shared log and a copy of their record to a list per
// kind, which lets a test check both order and content. The texture answers with fixed values.
class nxMeanColorTexture final : public nxDriverTexture {
 public:
  float r = 0.25f, g = 0.5f, b = 0.75f;
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  // The count is constant and nothing is deleted on release, so a test can keep the texture on the
  // stack.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult SetTransparent(int, int, int) override { return kOk; }
  nxResult GetTransparent(bool* t) override {
    *t = false;
    return kOk;
  }
  nxResult GetMeanColor(float* red, float* green, float* blue) override {
    *red = r;
    *green = g;
    *blue = b;
    return kOk;
  }
};

class nxRecordingDriver3D final : public nxStubDriver3D {
 public:
  std::vector<std::string> calls;  // "DrawPolygon", "StartPolygonFX", "SetRenderState 1 0", ...
  // Records are copied by value, but pointers inside them still refer to the caller's data.
  std::vector<nxDrawRecord> regular;
  std::vector<nxDrawRecordFX> fx;
  std::vector<nxFogRecord> fog;
  // Entry i here and in fxTextures comes from the same StartPolygonFX call.
  std::vector<uint32_t> fxModes;
  std::vector<nxDriverTexture*> fxTextures;
  // Returned by DrawPolygon only, after logging, so a failed draw is still recorded.
  nxResult drawResult = kOk;

  nxResult DrawPolygon(const nxDrawRecord* record) override {
    calls.push_back("DrawPolygon");
    regular.push_back(*record);
    return drawResult;
  }
  nxResult StartPolygonFX(nxDriverTexture* texture, uint32_t mode) override {
    calls.push_back("StartPolygonFX");
    fxTextures.push_back(texture);
    fxModes.push_back(mode);
    return kOk;
  }
  nxResult FinishPolygonFX() override {
    calls.push_back("FinishPolygonFX");
    return kOk;
  }
  nxResult DrawPolygonFX(const nxDrawRecordFX* record) override {
    calls.push_back("DrawPolygonFX");
    fx.push_back(*record);
    return kOk;
  }
  // Reports engine fog and stays out of the call log, so queries do not shift the indexes tests
  // check.
  nxResult GetFogMode(int* m) override {
    *m = kFogEngine;
    return kOk;
  }
  nxResult DrawFogPolygon(uint32_t id, const nxFogRecord* record, int type) override {
    calls.push_back("DrawFogPolygon " + std::to_string(id) + " " + std::to_string(type));
    fog.push_back(*record);
    return kOk;
  }
  nxResult SetRenderState(int option, int32_t value) override {
    calls.push_back("SetRenderState " + std::to_string(option) + " " + std::to_string(value));
    return kOk;
  }
};

#endif
