/*
 * Lends NetDemoMain a local client that outlives the whole run.
 */
#include "netdemo/client.h"

int main(int argc, char** argv) {
  nxNetDemoClient client;
  return NetDemoMain(client, argc, argv);
}
