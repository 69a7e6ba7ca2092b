/*
 * Keeps one plain counter, changed without any locking between threads.
 */
#include "media/modobjects.h"

static int moduleObjects = 0;

void IncModuleObjects() { moduleObjects++; }

void DecModuleObjects() { moduleObjects--; }

int GetModuleObjects() { return moduleObjects; }
