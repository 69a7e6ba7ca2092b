// The component registration tool: loads component libraries and calls their registration or
// unregistration entry points.
#ifndef NX_APPS_ENROLLER_ENROLLER_H
#define NX_APPS_ENROLLER_ENROLLER_H

// Program-wide settings of the tool, set while the options are parsed.
extern bool verbose;

// Registers (flag true) or unregisters one library; true when its entry was called and
// succeeded. A library that cannot be unloaded afterwards is a warning, not a failure.
bool RegisterLibrary(const char* libraryName, bool registerIt);

// The program: exit status 0 when every library named was done, 1 when any failed, when none
// was named or an option was not understood. The argument vector may be reordered.
int EnrollerMain(int argc, char** argv);

#endif
