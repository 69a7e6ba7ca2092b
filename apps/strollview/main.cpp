// strollview: walks through a world.
#include "apps/strollview/strollview.h"

int main(int argc, char** argv) { return StrollviewMain(argc, argv); }
