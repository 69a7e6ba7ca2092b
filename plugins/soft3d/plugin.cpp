// The plug-in's entry points.
#include "softdriver3d.h"
#include "system/pluginkit/plugin.h"

namespace {

const nxPluginClass kPluginClass = {&CLSID_nxSoftDriver, kSoftDriverClassName,
                                    kSoftDriverDescription, &IID_nxGraphicsFactory,
                                    nxCreatePluginDriver<nxSoftDriver3D>};
nxPluginClassFactory factory(kPluginClass);

}  // namespace

// Stands outside the unnamed namespace, since entry points must be reachable from outside, while
// factory itself stays private to this file.
NX_PLUGIN_ENTRY_POINTS(factory)
