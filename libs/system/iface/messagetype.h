// The message types of the one message output (SystemPrintf, and nxEnginePrintf and the drivers'
// Print, which pass the same types on). Every library and plug-in names a message's type with
// these.
#ifndef NX_SYSTEM_IFACE_MESSAGETYPE_H
#define NX_SYSTEM_IFACE_MESSAGETYPE_H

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
