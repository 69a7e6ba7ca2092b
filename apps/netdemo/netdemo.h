// The network demo pair: the client asks the server one question and prints the answer, the
// server echoes what each client sends. Both show their messages on the demos' console in a
// window and read "ndrvdemo.cfg", which names the network driver and the port.
#ifndef NX_APPS_NETDEMO_NETDEMO_H
#define NX_APPS_NETDEMO_NETDEMO_H

#include <memory>

#include "system/iface/netdriver.h"
#include "system/os2system.h"

class nxSimpleConsole;
class nxWorld;

extern const char* const NX_NETDEMO_CONFIG;
// Section and key of the port in the configuration.
extern const char* const NX_NETDEMO_SECTION;
extern const char* const NX_NETDEMO_PORT_KEY;
const int NX_NETDEMO_DEFAULT_PORT = 2222;
// The client's question, sent with its terminating zero.
extern const char NX_NETDEMO_QUESTION[39];
// Room for a received message.
const int NX_NETDEMO_BUFFER_SIZE = 512;
// Least time between two connect (client) or accept (server) attempts, in ms.
const int NX_NETDEMO_RETRY_MS = 1000;

// What the two programs share: the world, the endpoint and the connection state. Each program
// derives its own start-up of the endpoint and its step of the exchange.
class nxNetDemo {
 public:
  // Creates the world, whose option interface the system parses options against.
  nxNetDemo();
  virtual ~nxNetDemo();
  nxNetDemo(const nxNetDemo&) = delete;
  nxNetDemo& operator=(const nxNetDemo&) = delete;

  virtual const char* Title() const = 0;
  // Binds the world to the opened system, prepares the texture manager and the console.
  void SetupWorld(nxSystemCore& system, nxSimpleConsole& console);
  // The driver the exchange goes through (borrowed; may be null: every step then fails
  // quietly) and the port from the configuration.
  void SetDriver(nxNetDriver* driver);
  virtual void StartEndpoint(int now) = 0;
  // The program's part of one frame.
  virtual void Exchange(int now) = 0;
  // Closes what is still open while the driver is there.
  virtual void Finish() = 0;

  nxWorld* World() const { return world.get(); }
  void DeleteWorld();
  bool IsConnected() const { return connected; }
  int Port() const { return port; }

  // The port of the configuration (SystemConfig), the default when it is missing or not one.
  static int ConfiguredPort();
  // Makes printable text of a received message in place: its last two bytes become a newline
  // and the terminator; fewer than two bytes give the empty line. The length is kept within
  // the buffer (NX_NETDEMO_BUFFER_SIZE bytes) first. Returns the text.
  static const char* TerminateText(char* text, int length);
  // Milliseconds from then to now on the wrapping clock.
  static int Elapsed(int then, int now);

 protected:
  // Prints "<operation> error <n>" with the driver's last error.
  void ReportError(const char* operation);
  // True when the last failure only said that nothing is there yet (no data, no client).
  bool NothingYet();
  // Whether more than the retry interval has passed since the last attempt.
  bool TimeToTry(int now) const;
  // Closes the endpoint when it is open and forgets it.
  void Close(nxNetEndpoint*& endpoint);

  std::unique_ptr<nxWorld> world;
  nxNetDriver* net = nullptr;
  int port = NX_NETDEMO_DEFAULT_PORT;
  nxNetEndpoint* endpoint = nullptr;
  bool connected = false;
  int lastTry = 0;
  char buffer[NX_NETDEMO_BUFFER_SIZE] = {};
};

// The system driver of both programs: each frame the base work, the program's exchange, the
// console drawn again (which also fetches the window's input) and the events, of which Escape
// ends the program.
class nxNetDemoSystem : public nxOS2System {
 public:
  explicit nxNetDemoSystem(nxNetDemo& demo);
  ~nxNetDemoSystem() override;

  void NextFrame(int elapsedTime, int currentTime) override;
  void DrawConsole();

 private:
  nxNetDemo& demo;
};

// The program around the demo: 0 after a normal end (Escape, an interrupt, or the client's
// answer), 1 when the system cannot be initialised or opened.
int NetDemoMain(nxNetDemo& demo, int argc, const char* const* argv);

#endif
