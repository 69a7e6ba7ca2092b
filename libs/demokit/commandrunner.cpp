/*
 * Turns text lines into actions and reads them from command scripts. A line is split into a
 * command word and an optional argument, offered to the extension hook and, when that declines, to
 * the general commands. GetScriptLine supplies script lines and PerformScriptLine reports their
 * failures, both using the script name and line number kept in the runner. The static Change
 * functions work on a variable of the caller and store a new value only once it has been checked.
 */
#include "demokit/commandrunner.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/globals.h"
#include "engine/world.h"
#include "platform/platform.h"
#include "system/iface/driver3d.h"
#include "system/iface/systeminterface.h"
#include "util/helpers.h"

const char* const kVersionText = "0.1";
const char* const kReleaseDateText = "14-Dec-2026";

namespace {

// The system that opens script files: the one given to Initialize, else that of the runner's
// world.
nxSystemInterface* FileSystem(nxSystemInterface* system, const nxWorld* world) {
  // Null when there is neither: StartScript then reports that the script could not be opened, and
  // StopScript closes with fclose.
  return system ? system : world ? world->GetSystem() : nullptr;
}

// "++n" and "--n" change the current value by +n and -n.
bool IsRelative(const char* text) {
  // A single sign makes an absolute value: "-5" sets -5, "--5" subtracts 5. The second character
  // is looked at only after a sign, so an empty text is not read past its end.
  return (text[0] == '+' || text[0] == '-') && text[1] == text[0];
}

// Brings an index into 0..count-1: with 3 choices, -2 gives 0 and 7 gives 2. A count of 0 would
// turn index 0 into -1, so the callers return on count <= 0 first.
int BoundIndex(int index, int count) {
  if (index < 0) return 0;
  return index >= count ? count - 1 : index;
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

void nxCommandRunner::Initialize(nxWorld* w, nxCamera* c, nxDriver3D* d, nxConsole* con,
                                 nxSystemInterface* s) {
  world = w;
  camera = c;
  driver = d;
  console = con;
  system = s;
}

bool nxCommandRunner::Perform(const char* command, const char* argument) {
  if (!command) return false;
  if (ExtensionHook && !InExtension) {
    // The flag keeps the hook from being entered again: a command that the hook performs through
    // this runner goes to PerformGeneral, so a hook may wrap a general command without calling
    // itself.
    InExtension = true;
    const bool done = ExtensionHook(command, argument);
    InExtension = false;
    if (done) return true;
  }
  return PerformGeneral(command, argument);
}

bool nxCommandRunner::PerformLine(const char* line) {
  if (!line || !*line || *line == ';') return true;
  const size_t length = std::strlen(line);
  if (length > size_t(kMaxLine)) {
    nxEnginePrintf(kMsgConsole, "Command line too long (more than %d characters)!\n", kMaxLine);
    return true;
  }
  char command[kMaxLine + 1];
  std::memcpy(command, line, length + 1);
  char argumentText[kMaxArgument + 1];
  const char* argument = nullptr;
  char* const blank = std::strchr(command, ' ');
  if (blank) {
    *blank = 0;
    const char* const rest = blank + 1;
    const size_t restLength = std::strlen(rest);
    if (restLength > size_t(kMaxArgument)) {
      nxEnginePrintf(kMsgConsole, "Argument of '%s' too long (more than %d characters)!\n", command,
                     kMaxArgument);
      return true;
    }
    // A blank with nothing after it counts as no argument: the pointer stays null, so "name " acts
    // like "name".
    if (restLength > 0) {
      std::memcpy(argumentText, rest, restLength + 1);
      argument = argumentText;
    }
  }
  return Perform(command, argument);
}

bool nxCommandRunner::StartScript(const char* name) {
  // A pipe would keep the open waiting for a writer, a device would give lines without end, and
  // a file beyond what any reader takes is no script (a sparse one would stall the run).
  const std::string refusal =
      name ? platform::InputFileProblem(name, platform::kMaxWholeFileBytes) : std::string();
  if (!refusal.empty()) {
    nxEnginePrintf(kMsgConsole, "Script file '%s' %s!\n", name, refusal.c_str());
    return false;
  }
  // Scripts that start one another without end (one that starts itself, two that start each
  // other) would never let the run end.
  if (ScriptFile && scriptChain >= kMaxScriptChain) {
    nxEnginePrintf(kMsgConsole,
                   "Script '%s' not started: %d scripts in a row have each started the next "
                   "(does one start itself?)!\n",
                   name ? name : "", kMaxScriptChain);
    return false;
  }
  nxSystemInterface* const files = FileSystem(system, world);
  FILE* file = nullptr;
  // file stays null when the name or the file system is missing, so one test covers these and a
  // failed open. The old script is untouched until then and can go on.
  if (name && files) files->FOpen(name, "r", &file);
  if (!file) {
    nxEnginePrintf(kMsgConsole, "Could not open script file '%s'!\n", name ? name : "");
    return false;
  }
  // One script runs at a time: the new one takes the place of the one that runs.
  const int chain = ScriptFile ? scriptChain + 1 : 1;
  if (ScriptFile)
    nxEnginePrintf(kMsgConsole, "Script '%s' gives way to '%s': its other lines are not run.\n",
                   scriptName.c_str(), name);
  // StopScript resets the chain count, so chain is worked out before it. A script started while
  // none is open has 1, the one it starts has 2, and at 16 a further start is refused. A script is
  // still open while its last line is performed, as GetScriptLine closes it only on the next read.
  StopScript();
  ScriptFile = file;
  scriptName = name;
  scriptLine = 0;
  scriptChain = chain;
  return true;
}

void nxCommandRunner::StopScript() {
  scriptChain = 0;
  scriptName.clear();
  if (!ScriptFile) return;
  nxSystemInterface* const files = FileSystem(system, world);
  if (files) files->FClose(ScriptFile);
  else std::fclose(ScriptFile);
  ScriptFile = nullptr;
}

bool nxCommandRunner::GetScriptLine(char* buffer, const int size) {
  if (!ScriptFile || !buffer || size < 2) return false;
  // A line cut into pieces would run its tail as a command of its own: such a line is skipped.
  for (;;) {
    int length = 0;
    bool read = false, tooLong = false;
    // c is an int so that EOF differs from each character value. The line is read to its end even
    // when the buffer is full, so the next read begins at a new line. With size 4, "abc" fits and
    // "abcd" sets tooLong.
    for (int c = std::fgetc(ScriptFile); c != EOF; c = std::fgetc(ScriptFile)) {
      read = true;
      if (c == '\n') break;
      if (length < size - 1) buffer[length++] = char(c);
      else tooLong = true;
    }
    buffer[length] = 0;
    // read tells an empty line from the end of the file: the empty line is returned as "", and a
    // last line without a line end is still returned.
    if (!read) break;
    // Counted before the length test, so that skipped lines keep the reported numbers in step with
    // the file.
    scriptLine++;
    if (tooLong) {
      nxEnginePrintf(kMsgConsole, "Script line longer than %d characters skipped!\n", size - 1);
      continue;
    }
    if (length > 0 && buffer[length - 1] == '\r') buffer[length - 1] = 0;
    return true;
  }
  StopScript();
  return false;
}

bool nxCommandRunner::PerformScriptLine(const char* line) {
  // The line may start another script: where this one came from is taken first.
  const std::string name = scriptName;
  const int number = scriptLine;
  if (PerformLine(line)) return true;
  // A command that refused its argument has said why already.
  char command[kMaxLine + 1] = "";
  std::snprintf(command, sizeof(command), "%s", line);
  if (char* const blank = std::strchr(command, ' ')) *blank = 0;
  nxEnginePrintf(kMsgConsole, "%s in %s line %d: %s\n",
                 Knows(command) ? "Command refused" : "Unknown command", name.c_str(), number,
                 line);
  return false;
}

bool nxCommandRunner::Knows(const char* command) const {
  if (!command || !*command) return false;
  return IsGeneral(command) || (extensionKnows && extensionKnows(command));
}

bool nxCommandRunner::ChangeInt(const char* argument, int* value, const char* name, const int min,
                                const int max, bool (*accept)(int), const char* refusal) {
  if (!argument) {
    nxEnginePrintf(kMsgConsole, "Current %s is %d\n", name, *value);
    return false;
  }
  int64_t result = 0;
  bool ok;
  if (IsRelative(argument)) {
    int64_t delta = 0;
    // Skipping one sign leaves a signed number: from 10, "++5" reads +5 and gives 15, "--5" reads
    // -5 and gives 5. The 64-bit sum is checked for overflow, so a huge step is refused rather
    // than wrapped.
    ok = ReadWholeNumber(argument + 1, delta) &&
         !__builtin_add_overflow(int64_t(*value), delta, &result);
  } else {
    ok = ReadWholeNumber(argument, result);
  }
  // Both limits are allowed. As min and max are ints, a result that passes also fits the casts
  // below.
  if (!ok || result < min || result > max) {
    nxEnginePrintf(kMsgConsole, "Bad value for %s (%d <= value <= %d)!\n", name, min, max);
    return false;
  }
  if (accept && !accept(int(result))) {
    if (refusal) nxEnginePrintf(kMsgConsole, "%s", refusal);
    return false;
  }
  *value = int(result);
  nxEnginePrintf(kMsgConsole, "Set %s to %d\n", name, *value);
  return true;
}

bool nxCommandRunner::ChangeFloat(const char* argument, float* value, const char* name,
                                  const float min, const float max) {
  if (!argument) {
    nxEnginePrintf(kMsgConsole, "Current %s is %f\n", name, double(*value));
    return false;
  }
  float result = 0;
  bool ok;
  if (IsRelative(argument)) {
    float delta = 0;
    ok = ReadDecimalNumber(argument + 1, delta);
    // The sum is made even when the read failed, and ok decides whether it counts. A NaN would
    // pass both range comparisons below, hence the finite test.
    result = *value + delta;
    ok = ok && std::isfinite(result);
  } else {
    ok = ReadDecimalNumber(argument, result);
  }
  if (!ok || result < min || result > max) {
    nxEnginePrintf(kMsgConsole, "Bad value for %s (%f <= value <= %f)!\n", name, double(min),
                   double(max));
    return false;
  }
  *value = result;
  nxEnginePrintf(kMsgConsole, "Set %s to %f\n", name, double(*value));
  return true;
}

int nxCommandRunner::SelectChoice(const char* argument, int current, const char* const* choices,
                                  const int count) {
  if (!argument || count <= 0) return -1;
  // Bounded first so that the steps stay in range: with 3 choices, next from 2 gives 0 and prev
  // from 0 gives (0+3-1)%3 = 2. Adding count keeps the sum from being negative.
  current = BoundIndex(current, count);
  if (StrCaseCmp(argument, "next") == 0) return (current + 1) % count;
  if (StrCaseCmp(argument, "prev") == 0) return (current + count - 1) % count;
  for (int i = 0; i < count; i++)
    if (StrCaseCmp(argument, choices[i]) == 0) return i;
  nxEnginePrintf(kMsgConsole, "Expected one of the following:\n");
  for (int i = 0; i < count; i++)
    nxEnginePrintf(kMsgConsole, "    %s%s\n", choices[i], i == current ? " (current)" : "");
  nxEnginePrintf(kMsgConsole, "    or 'next' or 'prev'\n");
  return -1;
}

void nxCommandRunner::ChangeChoice(const char* argument, int* index, const char* name,
                                   const char* const* choices, const int count) {
  if (count <= 0) return;
  *index = BoundIndex(*index, count);
  if (!argument) {
    nxEnginePrintf(kMsgConsole, "Current %s is %s\n", name, choices[*index]);
    return;
  }
  const int chosen = SelectChoice(argument, *index, choices, count);
  if (chosen < 0) return;
  *index = chosen;
  nxEnginePrintf(kMsgConsole, "Set %s %s\n", name, choices[chosen]);
}

bool nxCommandRunner::ReadYesNo(const char* argument, const bool current, bool* value) {
  if (!argument) return false;
  const auto is = [argument](std::initializer_list<const char*> words) {
    for (const char* word : words)
      if (StrCaseCmp(argument, word) == 0) return true;
    return false;
  };
  // value is written only for a known word. current comes by value, so value may point at the same
  // setting, as in ChangeBoolean, and toggle still inverts the old state.
  if (std::strcmp(argument, "1") == 0 || is({"yes", "true", "on"})) *value = true;
  else if (std::strcmp(argument, "0") == 0 || is({"no", "false", "off"})) *value = false;
  else if (is({"toggle"})) *value = !current;
  else {
    nxEnginePrintf(kMsgConsole, "Expected: yes, true, on, 1, no, false, off, 0, or toggle!\n");
    return false;
  }
  return true;
}

bool nxCommandRunner::ParseYesNo(const char* argument, const bool current) {
  if (!argument) return false;
  bool value = current;
  ReadYesNo(argument, current, &value);
  return value;
}

void nxCommandRunner::ChangeBoolean(const char* argument, bool* value, const char* name) {
  if (!argument) {
    nxEnginePrintf(kMsgConsole, "Current %s is %s\n", name, OnOff(*value));
    return;
  }
  if (!ReadYesNo(argument, *value, value)) return;
  nxEnginePrintf(kMsgConsole, "Set %s %s\n", name, OnOff(*value));
}

bool nxCommandRunner::ChangeRenderOption(const char* argument, const int option, const char* name) {
  if (!driver) return false;
  int32_t current = 0;
  driver->GetRenderState(option, &current);
  bool state = current != 0;
  if (argument) {
    // A refused word leaves the option as it is, and written back as it is.
    if (ReadYesNo(argument, state, &state))
      nxEnginePrintf(kMsgConsole, "Set %s %s\n", name, OnOff(state));
  } else {
    nxEnginePrintf(kMsgConsole, "Current %s is %s\n", name, OnOff(state));
  }
  // The result tells only whether the driver took the value: after a refused word it is still true
  // when the old state is accepted.
  return driver->SetRenderState(option, state ? 1 : 0) >= 0;
}

bool nxCommandHandler::PerformLine(const char* line) { return runner->PerformLine(line); }
