// The client: connects to the server on this machine at most once a second, sends the question
// once connected, prints the answer and ends.
#ifndef NX_APPS_NETDEMO_CLIENT_H
#define NX_APPS_NETDEMO_CLIENT_H

#include <string>

#include "netdemo/netdemo.h"

// The server's host: the loopback address, where the socket driver's listeners bind unless
// configured otherwise.
extern const char* const kNetdemoHost;

class nxNetDemoClient : public nxNetDemo {
 public:
  const char* Title() const override { return "Nubrix Network Driver Demo: Client"; }
  // Makes the endpoint; when there can be none the program fails.
  void StartEndpoint(int now) override;
  // While connected, looks for the answer; else connects and asks once the interval is over.
  void Exchange(int now) override;
  void Finish() override;
  // Before the answer came, the exchange did not end: the exit status is 128 and the signal's
  // number, as a shell gives a program the signal ended.
  void Interrupt(int signal) override;

  // One attempt: connects and asks. After kNetdemoConnectTries attempts that brought no
  // answer the program fails.
  void ConnectAndSend();
  // Takes the answer as it comes; once it is whole (AnswerState), prints it and sets the
  // shutdown flag. A broken connection is dropped, and the question asked again after the
  // interval. A server that closes or resets the connection without answering, answers more
  // than kNetdemoQuestionMax bytes (the first of them are shown), or does not end its answer
  // within kNetdemoAnswerMs, makes the program fail.
  void ReceiveAnswer(int now);

  enum class nxAnswerState { kComing, kWhole, kTooLong };
  // What the bytes received so far are: the whole answer once they are the echo of the
  // question or the server has ended the stream after them (ended), too long past
  // kNetdemoQuestionMax bytes, else still coming.
  static nxAnswerState AnswerState(const std::string& answer, bool ended);

 private:
  // A fresh endpoint; false after the error line.
  bool Spawn();
  // After an attempt that failed: fails the program when it was the last one allowed.
  void GiveUpAfterLastTry();
  // Closes the connection and no longer waits for its answer.
  void EndConnection();
  // When the server reset the connection (the driver's last error says so), ends the program
  // with the cause and what came of the answer: a reset is a refusal to answer, as a close
  // without an answer is, and asking again would only be refused again. False for any other
  // failure.
  bool EndAfterReset();

  int tries = 0;
  int sentTime = 0;
  std::string answer;  // what came of the answer so far
};

#endif
