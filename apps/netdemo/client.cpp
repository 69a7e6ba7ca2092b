#include "netdemo/client.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "system/system.h"

const char* const kNetdemoHost = "127.0.0.1";

void nxNetDemoClient::StartEndpoint(const int now) {
  lastTry = now;
  connected = false;
  if (!Spawn()) Fail("Cannot make a network endpoint: %s\n", LastErrorText().c_str());
}

bool nxNetDemoClient::Spawn() {
  endpoint = nullptr;
  if (!net) return false;
  if (net->Spawn(&endpoint, 0) == kNetOk) return true;
  endpoint = nullptr;
  ReportError("Spawn");
  return false;
}

void nxNetDemoClient::Exchange(const int now) {
  if (connected) {
    ReceiveAnswer(now);
  } else if (TimeToTry(now)) {
    lastTry = now;
    ConnectAndSend();
  }
}

void nxNetDemoClient::ConnectAndSend() {
  if (!net) return;
  tries++;
  // An endpoint given up after a failed exchange is made anew.
  if (!endpoint && !Spawn()) {
    GiveUpAfterLastTry();
    return;
  }
  nxNetConnectAddress address = {};
  std::snprintf(address.host, sizeof(address.host), "%s", kNetdemoHost);
  address.port = static_cast<uint32_t>(port);
  if (net->Connect(endpoint, &address) != kNetOk) {
    ReportError("Connect");
    // A server that took the connection and reset it before the connect was seen to finish has
    // refused us as surely as one that resets it later.
    if (EndAfterReset()) return;
    GiveUpAfterLastTry();
    return;
  }
  answer.clear();
  if (net->Send(endpoint, sizeof(kNetdemoQuestion), kNetdemoQuestion) != kNetOk) {
    ReportError("Send");
    if (EndAfterReset()) return;
    // Nothing was asked, so no answer will come: the next attempt starts on a new connection.
    Close(endpoint);
    GiveUpAfterLastTry();
    return;
  }
  SystemPrintf(kMsgInitialization, "Sent: %s", kNetdemoQuestion);
  connected = true;
  sentTime = lastTry;
}

void nxNetDemoClient::GiveUpAfterLastTry() {
  if (tries < kNetdemoConnectTries) return;
  Fail("No answer from a server on port %i after %i tries: giving up\n", port, tries);
}

void nxNetDemoClient::EndConnection() {
  Close(endpoint);
  connected = false;
}

nxNetDemoClient::nxAnswerState nxNetDemoClient::AnswerState(const std::string& bytes,
                                                            const bool ended) {
  if (bytes.size() > static_cast<size_t>(kNetdemoQuestionMax)) return nxAnswerState::kTooLong;
  // An echo server may keep the connection open after the echo; any other answer is whole
  // only once the server has ended the stream.
  if (ended || bytes == std::string(kNetdemoQuestion, sizeof(kNetdemoQuestion)))
    return nxAnswerState::kWhole;
  return nxAnswerState::kComing;
}

void nxNetDemoClient::ReceiveAnswer(const int now) {
  // The answer comes as a stream: it may arrive in pieces, over several frames. A piece that
  // fills the buffer has more behind it, taken at once.
  int length = kNetdemoBufferSize;
  bool ended = false;
  while (length == kNetdemoBufferSize &&
         answer.size() <= static_cast<size_t>(kNetdemoQuestionMax)) {
    if (!ReceivePiece(endpoint, answer, length)) {
      // The server answers after its own accept interval; until then there is nothing to read.
      if (NothingYet()) break;
      ReportError("Receive");
      if (EndAfterReset()) return;
      // The connection is broken: it cannot bring the answer any more.
      EndConnection();
      lastTry = now;
      GiveUpAfterLastTry();
      return;
    }
    ended = length == 0;
  }
  switch (AnswerState(answer, ended)) {
  case nxAnswerState::kWhole:
    EndConnection();
    // The end of the stream before any byte: the server hung up without a word.
    if (answer.empty()) {
      Fail("The server closed the connection without answering\n");
      return;
    }
    PrintText("Received: " + PrintableText(answer));
    SystemShutdownFlag = true;
    return;
  case nxAnswerState::kTooLong:
    EndConnection();
    PrintText("Received: " + PrintableText(answer.substr(0, kNetdemoQuestionMax)));
    Fail("The answer is longer than %i bytes: the rest is cut off\n", kNetdemoQuestionMax);
    return;
  case nxAnswerState::kComing: break;
  }
  if (Elapsed(sentTime, now) < kNetdemoAnswerMs) return;
  EndConnection();
  if (answer.empty()) {
    Fail("No answer from the server within %i ms\n", kNetdemoAnswerMs);
    return;
  }
  PrintText("Received: " + PrintableText(answer));
  if (answer.size() < sizeof(kNetdemoQuestion))
    Fail("Only %zu of the %zu bytes of the answer came within %i ms\n", answer.size(),
         sizeof(kNetdemoQuestion), kNetdemoAnswerMs);
  else
    Fail("The answer had not ended after %i ms: %zu bytes came, the rest may be cut off\n",
         kNetdemoAnswerMs, answer.size());
}

bool nxNetDemoClient::EndAfterReset() {
  // The socket driver reports its errors by their C library numbers.
  if (!net || net->GetLastError() != ECONNRESET) return false;
  const std::string cause = LastErrorText();
  EndConnection();
  if (answer.empty()) {
    Fail("The server reset the connection without answering (%s)\n", cause.c_str());
    return true;
  }
  PrintText("Received: " + PrintableText(answer));
  Fail(
      "The server reset the connection after %zu bytes of its answer (%s): the rest may be cut "
      "off\n",
      answer.size(), cause.c_str());
  return true;
}

void nxNetDemoClient::Interrupt(const int signal) {
  if (exitStatus == 0 && signal > 0) exitStatus = 128 + signal;
}

void nxNetDemoClient::Finish() { Close(endpoint); }
