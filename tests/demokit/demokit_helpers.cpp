#include "demokit_helpers.h"

// The engine tests' world builders serve these tests as they are.
#include "engine/engine_helpers.cpp"
