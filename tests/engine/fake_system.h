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
    return kENointerface;
  }
  // The references drivers hold; a driver that is gone has given back all it took.
  int references = 0;
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  nxResult GetWidth(int* w) override {
    *w = 0;
    return kOk;
  }
  nxResult GetHeight(int* h) override {
    *h = 0;
    return kOk;
  }
  nxResult GetFullScreen(bool* f) override {
    *f = false;
    return kOk;
  }
  nxResult GetDepth(int* d) override {
    *d = 32;
    return kOk;
  }
  nxResult GetSubsystem(int, void** out) override {
    *out = nullptr;
    return kEFail;
  }
  nxResult Print(nxMessageType type, const char* text) override {
    printed.emplace_back(type, text);
    return kOk;
  }
  // Opens nothing: a null stream.
  nxResult FOpen(const char*, const char*, FILE** stream) override {
    *stream = nullptr;
    return kOk;
  }
  nxResult FClose(FILE*) override { return kOk; }
  nxResult GetTime(int* t) override {
    *t = 0;
    return kOk;
  }
  nxResult Shutdown() override { return kOk; }
  nxResult IsShutdown(bool* s) override {
    *s = false;
    return kOk;
  }
  nxResult ConfigGetInt(const char*, const char*, int* v, int d) override {
    *v = d;
    return kOk;
  }
  nxResult ConfigGetStr(const char*, const char*, const char** v, const char* d) override {
    *v = d;
    return kOk;
  }
  nxResult ConfigGetYesNo(const char*, const char*, bool* v, bool d) override {
    *v = d;
    return kOk;
  }
  nxResult QueueKeyEvent(int, bool) override { return kOk; }
  nxResult QueueMouseEvent(int, bool, int, int, int) override { return kOk; }
};

#endif
