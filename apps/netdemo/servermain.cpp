/*
 * Runs the shared demo program around a server that outlives it, returning its status.
 */
#include "netdemo/server.h"

int main(int argc, char** argv) {
  nxNetDemoServer server;
  return NetDemoMain(server, argc, argv);
}
