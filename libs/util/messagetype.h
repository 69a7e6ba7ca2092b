// The message types of the one message output (UtilPrintf, SystemPrintf, and nxEnginePrintf and
// the drivers' Print, which pass the same types on). Every library and plug-in names a message's
// type with these. They live here, at the foot of the libraries, so that the utilities' own
// messages carry them without reaching up into the system that later takes those messages over.
#ifndef NX_UTIL_MESSAGETYPE_H
#define NX_UTIL_MESSAGETYPE_H

enum nxMessageType {
  kMsgInternalError = 1,
  kMsgFatalError = 2,
  kMsgWarning = 3,
  kMsgInitialization = 4,  // notice
  kMsgConsole = 5,
  kMsgStdout = 6,
  kMsgDebug0 = 7,
  kMsgDebug1 = 8,
  kMsgDebug2 = 9,
  kMsgDebug0F = 10,
  kMsgDebug1F = 11,
  kMsgDebug2F = 12
};

#endif
