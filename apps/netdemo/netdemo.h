// The network demo pair: the client asks the server one question and prints the answer, the
// server echoes what each client sends. Both show their messages on the demos' console in a
// window and read "ndrvdemo.cfg", which names the network driver and the port.
#ifndef NX_APPS_NETDEMO_NETDEMO_H
#define NX_APPS_NETDEMO_NETDEMO_H

#include <memory>
#include <string>

#include "system/iface/netdriver.h"
#include "system/os2system.h"
#include "util/cfgfile.h"

class nxSimpleConsole;
class nxWorld;

extern const char* const kNetdemoConfig;
// Section and key of the port in the configuration.
extern const char* const kNetdemoSection;
extern const char* const kNetdemoPortKey;
const int kNetdemoDefaultPort = 2222;
// The client's question, sent with its terminating zero.
extern const char kNetdemoQuestion[39];
// Room for one receive: a longer message comes in pieces.
const int kNetdemoBufferSize = 512;
// The longest question the server takes, and the longest answer the client shows: a client
// that sends more without ending its line is refused, and more of an answer is cut off, so that
// no peer holds the other's memory or its console.
const int kNetdemoQuestionMax = 65536;
// The most clients the server holds at once: each may hold a question of up to
// kNetdemoQuestionMax bytes, so this bounds the server's memory (about 4 MiB) and its
// connections. More clients wait in the network driver's queue until some are done.
const int kNetdemoClientsMax = 64;
// Least time between two connect (client) or accept (server) attempts, in ms.
const int kNetdemoRetryMs = 1000;
// Connect attempts the client makes before it gives up: about half a minute to start the
// server in.
const int kNetdemoConnectTries = 30;
// How long the server waits for an accepted client's message to end its line, in ms. Other
// clients are served meanwhile.
const int kNetdemoSilenceMs = 5000;
// How long the client waits for the answer once it has asked, in ms: the server takes it within
// its accept interval; the rest is room for a busy machine.
const int kNetdemoAnswerMs = 2 * kNetdemoSilenceMs;

// The demos' configuration file, read in full: whether it could be read, and the first line
// that is neither a section, a key nor a comment.
class nxNetDemoConfig : public nxConfigFile {
 public:
  explicit nxNetDemoConfig(const char* fileName);
  bool ParseError(int lineNumber, const char* line, int offset) override;

  bool readable = false;
  int readError = 0;  // why it could not be read (a C library error number)
  int badLine = 0;
};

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
  // Checks what the exchange needs of the configuration (SystemConfig, read from fileName):
  // that it was read whole, names a network driver and, when set, a usable port. False after
  // a message naming the fault.
  static bool CheckConfig(const nxNetDemoConfig& config, const char* fileName);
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
  // An interrupt or a request to end (the signal's number) arrived; the program ends after
  // this frame. The server's work is never done, so this is its normal end.
  virtual void Interrupt(int) {}

  nxWorld* World() const { return world.get(); }
  void DeleteWorld();
  bool IsConnected() const { return connected; }
  int Port() const { return port; }
  // 0 while all is well; 1 once the exchange failed for good (the program then ends); for a
  // client stopped by a signal before its answer, 128 and the signal's number.
  int ExitStatus() const { return exitStatus; }

  // The port of the configuration (SystemConfig), the default when the key is missing; 0
  // when its value is empty or not a port from 1 to 65535.
  static int ConfiguredPort();
  // A received message as text, every byte of it shown: printable characters as they are, a
  // backslash doubled, line ends kept, every other byte as \xNN; but a zero byte right after
  // the last line end, which ends a C text (the demo's question is sent so), is not shown. The
  // text always ends with a line end.
  static std::string PrintableText(const std::string& bytes);
  // Milliseconds from then to now on the wrapping clock.
  static int Elapsed(int then, int now);

 protected:
  // Prints the text as it is, however long.
  static void PrintText(const std::string& text);
  // One receive into the buffer, its bytes appended to received; length: the bytes of this
  // receive, 0 at the end of the stream. False when the driver failed (its last error says
  // why).
  bool ReceivePiece(nxNetEndpoint* from, std::string& received, int& length);
  // Prints "<operation> error <n>" with the driver's last error.
  void ReportError(const char* operation);
  // The driver's last error in words.
  std::string LastErrorText();
  // Prints the message, sets the exit status to 1 and ends the program after this frame.
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // True when the last failure only said that nothing is there yet (no data, no client).
  bool NothingYet();
  // Whether more than the retry interval has passed since the last attempt.
  bool TimeToTry(int now) const;
  // Closes the endpoint when it is open and forgets it.
  void Close(nxNetEndpoint*& endpoint);

  std::unique_ptr<nxWorld> world;
  nxNetDriver* net = nullptr;
  int port = kNetdemoDefaultPort;
  nxNetEndpoint* endpoint = nullptr;
  bool connected = false;
  int lastTry = 0;
  int exitStatus = 0;
  char buffer[kNetdemoBufferSize] = {};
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

// The program around the demo: 0 after a normal end (Escape, the server's interrupt, or the
// client's answer); 1 when the system cannot be initialised or opened, the configuration is
// missing or unusable, or the exchange failed for good; 130 (SIGINT) or 143 (SIGTERM) for a
// client interrupted before its answer came.
int NetDemoMain(nxNetDemo& demo, int argc, const char* const* argv);

#endif
