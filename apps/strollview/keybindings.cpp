// Key bindings: a key with its modifiers performs a command line of the command processor.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "apps/strollview/keybindings.h"

#include "demokit/commandrunner.h"
#include "system/inputevent.h"
#include "system/system.h"

namespace {

// Turns key specs into bindings and key events into command lines. Bind has ParseKeySpec read the
// text, with the table here supplying the named keys, and keeps the result in an owning linked
// list. KeyEvent walks that list for a key going down or up and passes the matching commands
// through PerformBinding to the runner. Key, shift, alt, ctrl and status together identify a
// binding, and Bind looks for that combination before it adds another.
const struct {
  const char* name;
  int code;
} kKeyNames[] = {
    {"tab", kKeyTab},      {"space", ' '},     {"esc", kKeyEsc},   {"enter", kKeyEnter},
    {"bs", kKeyBackspace}, {"up", kKeyUp},     {"down", kKeyDown}, {"left", kKeyLeft},
    {"right", kKeyRight},  {"pgup", kKeyPgup}, {"pgdn", kKeyPgdn}, {"home", kKeyHome},
    {"end", kKeyEnd},      {"ins", kKeyIns},   {"del", kKeyDel},   {"f1", kKeyF1},
    {"f2", kKeyF2},        {"f3", kKeyF3},     {"f4", kKeyF4},     {"f5", kKeyF5},
    {"f6", kKeyF6},        {"f7", kKeyF7},     {"f8", kKeyF8},     {"f9", kKeyF9},
    {"f10", kKeyF10},      {"f11", kKeyF11},   {"f12", kKeyF12}};

// No key has this code, so a binding whose key was not understood can match nothing.
const int kNoKey = -1;

// Performs "command" or "command value" (value -1: none). A line that does not fit the buffer
// is refused rather than cut, so a key never performs half a command.
void PerformBinding(nxCommandRunner& runner, const std::string& command, int value) {
  char line[nxCommandRunner::kMaxLine + 1];
  // snprintf returns the length the whole text needs, even when it had to cut it, so a result of
  // sizeof(line) or more means the command did not fit; exactly kMaxLine characters still do.
  const int length = value < 0 ? std::snprintf(line, sizeof(line), "%s", command.c_str())
                               : std::snprintf(line, sizeof(line), "%s %d", command.c_str(), value);
  if (length < 0 || length >= int(sizeof(line))) {
    SystemPrintf(kMsgConsole, "Bound command is too long!\n");
    return;
  }
  runner.PerformLine(line);
}

}  // namespace

// Status is part of the comparison, so "w" and "status-w" are two bindings that can exist side by
// side. The list keeps ownership of the result.
nxKeyBinding* nxKeyBindings::Find(const nxKeyBinding& wanted) const {
  for (nxKeyBinding* b = bindings.get(); b; b = b->next.get())
    if (b->key == wanted.key && b->shift == wanted.shift && b->ctrl == wanted.ctrl &&
        b->alt == wanted.alt && b->status == wanted.status)
      return b;
  return nullptr;
}

// The spec must be writable. A bad modifier is reported and skipped, and the rest is still read; a
// bad key leaves kNoKey for the caller to test.
void nxKeyBindings::ParseKeySpec(char* spec, nxKeyBinding* binding) {
  binding->shift = binding->alt = binding->ctrl = binding->status = 0;
  binding->key = kNoKey;
  char* rest = spec;
  while (char* const dash = std::strchr(rest, '-')) {
    *dash = 0;
    if (std::strcmp(rest, "shift") == 0) binding->shift = 1;
    else if (std::strcmp(rest, "alt") == 0) binding->alt = 1;
    else if (std::strcmp(rest, "ctrl") == 0) binding->ctrl = 1;
    else if (std::strcmp(rest, "status") == 0) binding->status = 1;
    else SystemPrintf(kMsgConsole, "Bad modifier '%s'!\n", rest);
    *dash = '-';
    rest = dash + 1;
  }
  // Names come before the single-character rule, since "f1" or "tab" would fail the length test
  // below.
  for (const auto& k : kKeyNames)
    if (std::strcmp(rest, k.name) == 0) {
      binding->key = k.code;
      return;
    }
  if (std::strlen(rest) != 1) {
    SystemPrintf(kMsgConsole, "Bad key '%s'!\n", rest);
    return;
  }
  // The length test has excluded an empty key; strchr would otherwise find the terminating zero
  // and take it for a shifted symbol.
  const int c = static_cast<unsigned char>(rest[0]);
  if ((c >= 'A' && c <= 'Z') || std::strchr("!@#$%^&*()_+", c)) {
    binding->shift = 1;
    binding->key = c;
  } else if (c >= 'a' && c <= 'z' && binding->shift) {
    // Shifted letters are stored as capitals, so "shift-w" and "W" both give key 'W' with shift 1
    // and count as the same binding.
    binding->key = c - 'a' + 'A';
  } else {
    binding->key = c;
  }
}

// Writes a form ParseKeySpec reads back: key 'W' with shift and status becomes "status-shift-W".
// Two calls in one print statement would show the same text twice.
const char* nxKeyBindings::KeySpecText(const nxKeyBinding* binding) {
  static char text[64];
  const char* name = nullptr;
  for (const auto& k : kKeyNames)
    if (k.code == binding->key) name = k.name;
  char single[2] = {char(binding->key), 0};
  std::snprintf(text, sizeof(text), "%s%s%s%s%s", binding->status ? "status-" : "",
                binding->shift ? "shift-" : "", binding->ctrl ? "ctrl-" : "",
                binding->alt ? "alt-" : "", name ? name : single);
  return text;
}

void nxKeyBindings::Bind(const char* argument) {
  if (!argument) {
    for (const nxKeyBinding* b = bindings.get(); b; b = b->next.get())
      SystemPrintf(kMsgConsole, "Key '%s' bound to '%s'.\n", KeySpecText(b), b->command.c_str());
    return;
  }
  char spec[nxCommandRunner::kMaxLine + 1];
  // ParseKeySpec writes into its text, so it gets a copy and the caller's argument stays
  // untouched.
  std::snprintf(spec, sizeof(spec), "%s", argument);
  char* const blank = std::strchr(spec, ' ');
  if (blank) *blank = 0;
  nxKeyBinding parsed;
  ParseKeySpec(spec, &parsed);
  if (!blank) {
    const nxKeyBinding* const found = parsed.key == kNoKey ? nullptr : Find(parsed);
    if (found) SystemPrintf(kMsgConsole, "Key bound to '%s'!\n", found->command.c_str());
    else SystemPrintf(kMsgConsole, "Key not bound!\n");
    return;
  }
  // A key that was not understood could never be pressed: the binding is dropped.
  if (parsed.key == kNoKey) return;
  // The blank's offset in the copy is applied to the full argument, so the command is not
  // shortened by the copy's size. For "w step 1" the blank is at 1 and the command starts at 2.
  const char* const command = argument + (blank + 1 - spec);
  if (nxKeyBinding* const found = Find(parsed)) {
    found->command = command;
    return;
  }
  std::unique_ptr<nxKeyBinding> binding = std::make_unique<nxKeyBinding>();
  binding->key = parsed.key;
  binding->shift = parsed.shift;
  binding->alt = parsed.alt;
  binding->ctrl = parsed.ctrl;
  binding->status = parsed.status;
  binding->command = command;
  // The old head needs its back link before the next line moves it into the new binding and leaves
  // the list's pointer empty.
  if (bindings) bindings->prev = binding.get();
  binding->next = std::move(bindings);
  bindings = std::move(binding);
}

void nxKeyBindings::KeyEvent(nxCommandRunner& runner, const bool down, const int key,
                             const bool shift, const bool alt, const bool ctrl) {
  // A key-down does not stop at the first match: a plain and a status binding of the same key both
  // perform.
  for (nxKeyBinding* b = bindings.get(); b; b = b->next.get()) {
    const bool sameModifiers = b->shift == shift && b->alt == alt && b->ctrl == ctrl;
    if (b->key == key && sameModifiers) {
      if (b->status) {
        b->pressed = down;
        PerformBinding(runner, b->command, down ? 1 : 0);
      } else if (down) {
        PerformBinding(runner, b->command, -1);
      } else {
        break;  // a plain binding ends the release walk
      }
    } else if (!down && b->status && b->pressed &&
               (b->key == key || (b->key != key && !sameModifiers))) {
      b->pressed = 0;
      PerformBinding(runner, b->command, 0);
    }
  }
}

void nxKeyBindings::Clear() {
  // One at a time: freeing the chain through its owners would recurse once a binding.
  while (bindings) bindings = std::move(bindings->next);
}
