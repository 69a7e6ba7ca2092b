// panetrial: exercises the windowing system.
#include "apps/panetrial/panetrial.h"

int main(int argc, char** argv) { return PanetrialMain(argc, argv); }
