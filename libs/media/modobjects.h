// The program's count of live reference-counted objects: an image counts from its first
// AddRef to its last Release.
#ifndef NX_MEDIA_MODOBJECTS_H
#define NX_MEDIA_MODOBJECTS_H

void IncModuleObjects();
void DecModuleObjects();
int GetModuleObjects();

#endif
