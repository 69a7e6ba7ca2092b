// Fuzz target: what the network demo's server and client receive from their peer. The bytes
// choose the program (the first byte) and then script the peer: the pieces each receive
// delivers (any length, split anywhere, zero and high bytes), the receives that find nothing
// yet, broken connections, the end of the stream, failed connects, sends and accepts, and the
// milliseconds between frames (the clock may wrap). The demo runs on the headless bench with
// the demos' console, through a network driver that plays the peer: its own exchange code is
// what is fuzzed. The server must echo exactly the bytes it received on the connection.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "demokit/simpleconsole.h"
#include "fuzz/fuzz_headless.h"
#include "fuzz/fuzz_raster.h"
#include "netdemo/client.h"
#include "netdemo/server.h"
#include "system/iface/driver2d.h"
#include "system/iface/netdriver.h"
#include "system/os2system.h"
#include "system/system.h"

using nxfuzz::ByteStream;

namespace {

// The peer, scripted by the input. Endpoints are small numbers: 1 the demo's own, 2 and up
// the connections the server accepts.
class ScriptedPeer final : public nxNetDriver {
 public:
  explicit ScriptedPeer(ByteStream& in) : in(in) {}

  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult Open() override { return kOk; }
  nxResult Close() override { return kOk; }
  nxResult Spawn(nxNetEndpoint** endpoint, int) override {
    *endpoint = nullptr;
    if (Refuses()) return Fail(EMFILE);
    *endpoint = Handle(1);
    return kNetOk;
  }
  nxResult SetListenState(nxNetEndpoint* endpoint, const nxNetListenAddress*) override {
    if (endpoint != Handle(1)) Abort("listens on an endpoint it was not given");
    return Refuses() ? Fail(EADDRINUSE) : kNetOk;
  }
  nxResult Accept(nxNetEndpoint* listener, nxNetEndpoint** connection,
                  nxNetAcceptAddress* address) override {
    if (listener != Handle(1)) Abort("accepts on an endpoint it was not given");
    *connection = nullptr;
    const uint8_t k = in.U8();
    if (in.AtEnd() || k < 64) return Fail(EWOULDBLOCK);
    if (k < 80) return Fail(ECONNABORTED);
    const int made = ++connections + 1;
    echoed[made].clear();
    *connection = Handle(made);
    nxNetPeerAddress peer = {};
    std::snprintf(peer.host, sizeof peer.host, "127.0.0.1");
    peer.port = 40000;
    static_assert(sizeof peer == sizeof *address, "peer address");
    std::memcpy(address, &peer, sizeof peer);
    return kNetOk;
  }
  nxResult Connect(nxNetEndpoint* endpoint, const nxNetConnectAddress* address) override {
    if (endpoint != Handle(1) || !address) Abort("connects an endpoint it was not given");
    if (Refuses()) return Fail(ECONNREFUSED);
    echoed[1].clear();
    return kNetOk;
  }
  nxResult Send(nxNetEndpoint* endpoint, int length, const void* data) override {
    const auto found = echoed.find(Number(endpoint));
    if (found == echoed.end()) Abort("sends on a connection that is not open");
    if (length < 0 || (length > 0 && !data)) Abort("sends a length it does not have");
    // The server's answer is the echo of all it received on this connection.
    if (found->first > 1 &&
        std::string(static_cast<const char*>(data), size_t(length)) != found->second)
      Abort("the server's echo is not what it received");
    return Refuses() ? Fail(EPIPE) : kNetOk;
  }
  nxResult Receive(nxNetEndpoint* endpoint, int* length, void* buffer) override {
    const auto found = echoed.find(Number(endpoint));
    if (found == echoed.end()) Abort("receives on a connection that is not open");
    const int room = *length;
    *length = 0;
    if (room < 0 || (room > 0 && !buffer)) Abort("receives into no room");
    // Once the script has ended the peer has closed the stream.
    if (in.AtEnd()) return kNetOk;
    const uint8_t k = in.U8();
    if (k < 48) return Fail(EWOULDBLOCK);
    if (k < 56) return Fail(ECONNRESET);
    if (k < 64) return kNetOk;
    // A piece of up to the room, or a full buffer's worth.
    int want = k < 128 ? k - 64 : k < 192 ? room : int(in.U8()) * 3;
    if (want > room) want = room;
    int got = 0;
    for (; got < want && !in.AtEnd(); got++) {
      const uint8_t byte = in.U8();
      static_cast<uint8_t*>(buffer)[got] = byte;
      found->second.push_back(char(byte));
    }
    *length = got;
    return kNetOk;
  }
  nxResult Disconnect(nxNetEndpoint* endpoint) override {
    echoed.erase(Number(endpoint));
    return kNetOk;
  }
  nxResult GetLastError() override { return error; }

 private:
  static nxNetEndpoint* Handle(int n) { return reinterpret_cast<nxNetEndpoint*>(uintptr_t(n)); }
  static int Number(nxNetEndpoint* endpoint) { return int(reinterpret_cast<uintptr_t>(endpoint)); }
  [[noreturn]] static void Abort(const char* what) {
    std::fprintf(stderr, "network demo: %s\n", what);
    std::abort();
  }
  bool Refuses() { return in.U8() >= 240; }
  nxResult Fail(int code) {
    error = code;
    return kNetFailed;
  }

  ByteStream& in;
  int connections = 0;
  int error = 0;
  // The connections open, each with all it has received (a server holds several at once).
  std::map<int, std::string> echoed;
};

// Milliseconds to the next frame: mostly a frame's worth, sometimes past one of the demo's
// intervals or across the clock's wrap.
int Step(ByteStream& in, int now) {
  const uint8_t k = in.U8();
  uint32_t step;
  if (k < 128) step = 10 + k;
  else if (k < 192) step = 1001 + uint32_t(k - 128) * 40;
  else if (k < 240) step = k % 3 == 0 ? 5001 : k % 3 == 1 ? 10001 : 0;
  else return INT_MAX - int(in.U8()) * 50;
  // The program's clock wraps as an unsigned count does.
  return int(uint32_t(now) + step);
}

nxSimpleConsole* console = nullptr;

void DrawConsole() {
  nxDriver2D* const g2d = nxfuzz::HeadlessProgram()->driver2D;
  if (!g2d || nxFailed(g2d->BeginDraw())) return;
  g2d->Clear(0);
  console->Draw(nullptr);
  g2d->FinishDraw();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::PrepareHeadless();
  nxOS2System* const program = nxfuzz::HeadlessProgram();
  if (!console) {
    // The demos' console, where the programs show what they receive.
    program->console = std::make_unique<nxSimpleConsole>(nullptr);
    console = static_cast<nxSimpleConsole*>(program->console.get());
    console->SetMaxLines(1000);
    console->SetTransparency(0);
  }
  ByteStream in(data, size);
  std::unique_ptr<nxNetDemo> demo;
  if (in.U8() & 1) demo = std::make_unique<nxNetDemoServer>();
  else demo = std::make_unique<nxNetDemoClient>();
  ScriptedPeer peer(in);
  demo->SetDriver(&peer);
  SystemShutdownFlag = false;
  int now = int(in.U32());
  demo->StartEndpoint(now);
  // Frames go on after the script has ended, until the demo is done with the closed stream
  // or its waits are over.
  for (int frame = 0; frame < 400 && !SystemShutdownFlag; frame++) {
    now = Step(in, now);
    demo->Exchange(now);
    if (frame % 16 == 0) DrawConsole();
  }
  DrawConsole();
  demo->Finish();
  SystemShutdownFlag = false;
  return 0;
}
