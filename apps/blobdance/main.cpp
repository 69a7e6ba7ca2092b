/*
 * Hands the command line to BlobdanceMain and returns its exit status.
 */
#include "metaballs.h"

int main(int argc, char** argv) { return BlobdanceMain(argc, argv); }
