// A library that is no component: it has no DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int NotAComponent() { return 1; }
