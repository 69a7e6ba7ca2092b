// Key bindings: a key with its modifiers performs a command line of the command processor.
#ifndef NX_APPS_STROLLVIEW_KEYBINDINGS_H
#define NX_APPS_STROLLVIEW_KEYBINDINGS_H

#include <memory>
#include <string>

class nxCommandRunner;

// One key binding: a key with its modifiers and the command line it performs.
struct nxKeyBinding {
  std::unique_ptr<nxKeyBinding> next;  // older
  nxKeyBinding* prev = nullptr;        // newer
  int key = 0;
  int shift = 0, alt = 0, ctrl = 0;
  std::string command;
  int status = 0;   // "status-": the command gets 1 on key-down and 0 on key-up
  int pressed = 0;  // for a status binding: the last state sent
};

// The bindings of one program, newest first.
class nxKeyBindings {
 public:
  nxKeyBindings() = default;
  nxKeyBindings(const nxKeyBindings&) = delete;
  nxKeyBindings& operator=(const nxKeyBindings&) = delete;
  ~nxKeyBindings() { Clear(); }

  // Fills key, shift, alt, ctrl and status of the binding from a key spec such as
  // "status-shift-w" (the text is cut at each "-" while it is read, and restored).
  static void ParseKeySpec(char* spec, nxKeyBinding* binding);
  // The key spec of a binding, in one buffer that the next call overwrites.
  static const char* KeySpecText(const nxKeyBinding* binding);

  // The "bind" command: no argument lists the bindings, a key spec alone tells its command, a
  // key spec and a command bind them (a binding of the same spec gets the new command).
  void Bind(const char* argument);
  // Performs on the runner the commands of the bindings a key going down or up sets off.
  void KeyEvent(nxCommandRunner& runner, bool down, int key, bool shift, bool alt, bool ctrl);
  // Deletes every binding.
  void Clear();
  nxKeyBinding* First() const { return bindings.get(); }

 private:
  nxKeyBinding* Find(const nxKeyBinding& wanted) const;

  std::unique_ptr<nxKeyBinding> bindings;
};

#endif
