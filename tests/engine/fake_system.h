// A system interface that records what the engine prints and otherwise answers with defaults.
// Header-only, so that tests of other folders may use it without building this folder's helpers.
#ifndef NX_TESTS_ENGINE_FAKE_SYSTEM_H
#define NX_TESTS_ENGINE_FAKE_SYSTEM_H

#include <string>
#include <utility>
#include <vector>

#include "system/iface/systeminterface.h"

class nxFakeSystem : public nxSystemInterface {
 public:
  std::vector<std::pair<int, std::string>> printed;
  // Everything printed, concatenated.
  std::string Text() const {
    std::string all;
    for (const auto& p : printed) all += p.second;
    return all;
  }
  bool Printed(const std::string& text) const { return Text().find(text) != std::string::npos; }
  // Messages of one type, concatenated.
  std::string TextOfType(int type) const {
    std::string all;
    for (const auto& p : printed)
      if (p.first == type) all += p.second;
    return all;
  }

  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return NX_E_NOINTERFACE;
  }
  // The references drivers hold; a driver that is gone has given back all it took.
  int references = 0;
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  nxResult GetWidth(int* w) override {
    *w = 0;
    return NX_OK;
  }
  nxResult GetHeight(int* h) override {
    *h = 0;
    return NX_OK;
  }
  nxResult GetFullScreen(bool* f) override {
    *f = false;
    return NX_OK;
  }
  nxResult GetDepth(int* d) override {
    *d = 32;
    return NX_OK;
  }
  nxResult GetSubsystem(int, void** out) override {
    *out = nullptr;
    return NX_E_FAIL;
  }
  nxResult Print(int type, const char* text) override {
    printed.emplace_back(type, text);
    return NX_OK;
  }
  // Opens nothing: a null stream.
  nxResult FOpen(const char*, const char*, FILE** stream) override {
    *stream = nullptr;
    return NX_OK;
  }
  nxResult FClose(FILE*) override { return NX_OK; }
  nxResult GetTime(int* t) override {
    *t = 0;
    return NX_OK;
  }
  nxResult Shutdown() override { return NX_OK; }
  nxResult IsShutdown(bool* s) override {
    *s = false;
    return NX_OK;
  }
  nxResult ConfigGetInt(const char*, const char*, int* v, int d) override {
    *v = d;
    return NX_OK;
  }
  nxResult ConfigGetStr(const char*, const char*, const char** v, const char* d) override {
    *v = d;
    return NX_OK;
  }
  nxResult ConfigGetYesNo(const char*, const char*, bool* v, bool d) override {
    *v = d;
    return NX_OK;
  }
  nxResult QueueKeyEvent(int, bool) override { return NX_OK; }
  nxResult QueueMouseEvent(int, bool, int, int, int) override { return NX_OK; }
};

#endif
