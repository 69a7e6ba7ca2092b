// The demos' command processor: one line of text, a command word and an optional argument after
// the first blank, becomes an action. Commands are offered to the application's extension hook
// first, then to the general commands. Typed lines, key bindings and command scripts all end here.
//
// A program makes one runner and gives it what the commands work on; each runner keeps its own
// world, camera, driver, console, system, script and extension hook.
#ifndef NX_DEMOKIT_COMMANDRUNNER_H
#define NX_DEMOKIT_COMMANDRUNNER_H

#include <cstdio>
#include <string>

class nxCamera;
class nxCommandRunner;
class nxConsole;
class nxDriver3D;
class nxSystemInterface;
class nxWorld;

// The application's command handler: true when it performed the command. The argument is null
// when the line had none.
typedef bool (*nxCommandExtension)(const char* command, const char* argument);
// Whether the application has a command of the name (letter case ignored), performed or not.
typedef bool (*nxCommandNameCheck)(const char* command);

// The one object through which a console performs a typed line, on the runner that owns it.
class nxCommandHandlerBase {
 public:
  virtual ~nxCommandHandlerBase() {}
};

class nxCommandHandler : public nxCommandHandlerBase {
 public:
  explicit nxCommandHandler(nxCommandRunner* runner) : runner(runner) {}
  ~nxCommandHandler() override {}
  virtual bool PerformLine(const char* line);

 private:
  nxCommandRunner* const runner;
};

class nxCommandRunner {
 public:
  // Longest command line and argument, in characters.
  static constexpr int kMaxLine = 511;
  static constexpr int kMaxArgument = 255;
  // Most scripts that may start one another in a row before the open one has ended.
  static constexpr int kMaxScriptChain = 16;

  nxCommandRunner() = default;
  ~nxCommandRunner() { StopScript(); }
  nxCommandRunner(const nxCommandRunner&) = delete;
  nxCommandRunner& operator=(const nxCommandRunner&) = delete;

  // The five pointers are borrowed: nothing here deletes or releases them.
  void Initialize(nxWorld* world, nxCamera* camera, nxDriver3D* driver, nxConsole* console,
                  nxSystemInterface* system);

  // True when the command was known (also when it reported an error in its argument), false
  // when nobody knows it; unknown commands print nothing.
  bool Perform(const char* command, const char* argument);
  // Splits the line at its first blank and performs it; empty lines and lines that start with
  // ';' are true and do nothing. A line or argument over its limit is refused with a message.
  bool PerformLine(const char* line);

  // Opens a command script, replacing the one that is open (the rest of that one is not run);
  // false (and the old one stays) when it cannot be opened, is no regular file or a larger one
  // than any reader takes (platform::kMaxWholeFileBytes), or would be the next of
  // kMaxScriptChain scripts that each started the next.
  [[nodiscard]] bool StartScript(const char* name);
  // The next line of the open script, without its line end; false when no script is open or it
  // has ended (it is then closed). A line that does not fit in size - 1 characters is skipped
  // with a message rather than performed in pieces.
  bool GetScriptLine(char* buffer, int size);
  // Closes the open script, if any.
  void StopScript();
  // Performs a line that GetScriptLine read; a line that is not performed is reported with the
  // script's name and line number, as an unknown command or as one that refused its argument.
  bool PerformScriptLine(const char* line);
  // Whether a general command or one of the application's (extensionKnows) has the name.
  bool Knows(const char* command) const;

  // The argument functions every setting command uses: no argument shows the value; "++n" and
  // "--n" change numbers relatively. True when a new value was stored. A value in range that
  // accept (when given) refuses is not stored: refusal is printed instead.
  static bool ChangeInt(const char* argument, int* value, const char* name, int min, int max,
                        bool (*accept)(int) = nullptr, const char* refusal = nullptr);
  static bool ChangeFloat(const char* argument, float* value, const char* name, float min,
                          float max);
  // choices holds count names (and a null after them); an index outside them is taken as the
  // nearest one.
  static void ChangeChoice(const char* argument, int* index, const char* name,
                           const char* const* choices, int count);
  // Shows or sets a yes/no setting; a refused word leaves it as it was.
  static void ChangeBoolean(const char* argument, bool* value, const char* name);
  // "next", "prev" or a name (letter case ignored); -1 after listing the choices.
  static int SelectChoice(const char* argument, int current, const char* const* choices, int count);
  // 1, yes, true, on / 0, no, false, off / toggle into value; anything else is reported and
  // false, and value is left as it was.
  static bool ReadYesNo(const char* argument, bool current, bool* value);
  // The same as a result: a word that is refused gives current, no argument gives false.
  static bool ParseYesNo(const char* argument, bool current);
  // Shows or sets an on/off render option of the 3D driver and always writes it back; true when
  // the driver accepted the value. A refused word leaves the option as it was.
  bool ChangeRenderOption(const char* argument, int option, const char* name);

  nxWorld* GetWorld() const { return world; }
  nxCamera* GetCamera() const { return camera; }
  nxDriver3D* GetDriver() const { return driver; }
  nxConsole* GetConsole() const { return console; }
  nxSystemInterface* GetSystem() const { return system; }
  // The handler through which a console performs lines on this runner.
  nxCommandHandler* GetHandler() { return &handler; }

  nxCommandExtension ExtensionHook = nullptr;
  // Tells the application's commands by name; null when it has none.
  nxCommandNameCheck extensionKnows = nullptr;
  // Set while the hook runs, so that commands it performs go straight to the general ones.
  bool InExtension = false;
  // The command script being read; owned.
  FILE* ScriptFile = nullptr;

 private:
  // The general commands (generalcommands.cpp); false when none has the name.
  bool PerformGeneral(const char* command, const char* argument);
  static bool IsGeneral(const char* command);

  nxWorld* world = nullptr;
  nxCamera* camera = nullptr;
  nxDriver3D* driver = nullptr;
  nxConsole* console = nullptr;
  nxSystemInterface* system = nullptr;
  nxCommandHandler handler{this};
  // The open script's name, the number of its last line read, and how many scripts in a row
  // started one another to open it (1 for one started while none ran).
  std::string scriptName;
  int scriptLine = 0;
  int scriptChain = 0;
};

// Version texts shared by every program.
extern const char* const kVersionText;
extern const char* const kReleaseDateText;

#endif
