// Collects the messages of the utility classes while it lives, instead of standard error.
#ifndef NX_TESTS_UTIL_MESSAGE_CAPTURE_H
#define NX_TESTS_UTIL_MESSAGE_CAPTURE_H

#include "util/message.h"

#include <string>
#include <vector>

class MessageCapture {
 public:
  MessageCapture() : previous(UtilSetMessageOutput(Collect)), outer(current) { current = this; }
  ~MessageCapture() {
    current = outer;
    UtilSetMessageOutput(previous);
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // Every message so far, one after another.
  std::string Text() const {
    std::string all;
    for (const std::string& m : messages) all += m;
    return all;
  }
  std::vector<std::string> messages;
  std::vector<nxMessageType> types;  // each message's, in the same order

 private:
  static void Collect(const nxMessageType type, const char* text) {
    current->messages.push_back(text);
    current->types.push_back(type);
  }

  nxUtilMessageFunc previous;
  MessageCapture* outer;
  static inline MessageCapture* current = nullptr;
};

#endif
