// A shared library that is no component library: it has no registration entries.
extern "C" __attribute__((visibility("default"))) int NotAComponent() { return 1; }
