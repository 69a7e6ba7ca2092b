/*
 * Passes the command line to EnrollerMain, whose result becomes the exit status.
 */
#include "enroller.h"

int main(int argc, char** argv) { return EnrollerMain(argc, argv); }
