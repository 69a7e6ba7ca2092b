/*
 * Presents the software renderer as one driver object and passes nearly all the work on to its
 * members. Frame, window and 2D calls go to the 2D driver, polygons go to the rasterizer, and the
 * texture manager holds the colours both draw with. A caller sizes the frame, opens it, then
 * brackets the drawing of each frame between BeginDraw and FinishDraw. Render states live in three
 * places, the state table, the rasterizer and the user's options, and a change may enter either as
 * a render state or as an option.
 */
#include "softdriver3d.h"

#include <algorithm>
#include <cstdio>

#include "geom/vector3.h"
#include "system/iface/framesize.h"
#include "system/iface/systeminterface.h"

namespace {

// Option ids are the numbers of the render states they set.
std::vector<nxSoftOptions::Option> DriverOptions() {
  // These defaults must agree with the state table in the constructor, which fills the states and
  // the rasterizer without touching the options: lighting is true here and 1 there.
  return {
      {kRenderLighting, "lighting", "lightmaps on textures", kOptionBool,
       nxSoftOptions::Bool(true)},
      {kRenderGouraud, "gouraud", "Gouraud shading", kOptionBool, nxSoftOptions::Bool(true)},
      {kRenderMipmap, "mipmap", "mipmaps: 0 on, 1 off, 2-4 fixed level", kOptionInt,
       nxSoftOptions::Int(0)},
      {kRenderFilter, "filter", "texel filtering", kOptionBool, nxSoftOptions::Bool(false)},
      {kRenderInterlace, "interlace", "draw every other line each frame", kOptionBool,
       nxSoftOptions::Bool(false)},
  };
}

}  // namespace

// Members are built in the order the header declares them, so each pointer passed on here refers
// to a member that already exists; reordering the declarations would break that.
nxSoftDriver3D::nxSoftDriver3D(nxSystemInterface* systemInterface)
    : system(systemInterface),
      textures(this, systemInterface),
      driver2d(this, systemInterface, &textures),
      options(this, DriverOptions(), &nxSoftDriver3D::OptionChanged, this),
      rasterHost(&driver2d, &textures, systemInterface),
      raster(&rasterHost),
      halos(this, &raster) {
  if (system) system->AddRef();
  const struct {
    int option;
    int32_t value;
  } defaults[] = {{kRenderZbufferTest, 1},   {kRenderPolygonMode, 0}, {kRenderTransparency, 1},
                  {kRenderMipmap, 0},        {kRenderTexture, 1},     {kRenderFilter, 0},
                  {kRenderLighting, 1},      {kRenderInterlace, 0},   {kRenderMmx, 0},
                  {kRenderInterpolation, 0}, {kRenderMaxpolygons, 0}, {kRenderGouraud, 1}};
  // SetRenderState cannot do this job: it refuses states not yet known, and it would skip each
  // default of 0 as unchanged, leaving the rasterizer untold. States absent from the table stay
  // unknown and are refused from then on.
  for (const auto& d : defaults) {
    states[d.option] = d.value;
    known[d.option] = true;
    raster.SetState(d.option, d.value);
  }
}

nxSoftDriver3D::~nxSoftDriver3D() {
  // The 2D driver holds the same system pointer, and its destructor runs only after this body, so
  // the window is closed while the reference is still held.
  driver2d.Close();
  if (system) system->Release();
}

nxResult nxSoftDriver3D::QueryInterface(const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (iid == IID_nxBase || iid == IID_nxDriver3D) *out = static_cast<nxDriver3D*>(this);
  else if (iid == IID_nxDriverOptions) *out = static_cast<nxDriverOptions*>(&options);
  else if (iid == IID_nxHaloRenderer) *out = static_cast<nxHaloRenderer*>(&halos);
  else return kENointerface;
  // The options and halo facets are members and cannot outlive the driver, so the one count taken
  // here covers whichever interface was handed out.
  AddRef();
  return kOk;
}

uint32_t nxSoftDriver3D::AddRef() { return ++refs; }

uint32_t nxSoftDriver3D::Release() {
  // The count starts at 0, so a Release before any AddRef must not wrap it round to a huge number.
  if (refs == 0) return 0;
  const uint32_t left = --refs;
  if (left == 0) delete this;
  return left;
}

nxResult nxSoftDriver3D::Initialize() {
  // The frame is the system's: the default only serves a driver made without one.
  int width = kDefaultFrameSize.width, height = kDefaultFrameSize.height, depth = 8;
  if (system) {
    system->GetWidth(&width);
    system->GetHeight(&height);
    system->GetDepth(&depth);
  }
  // Every depth above 8 bits is drawn in 32-bit true colour; the user is told when that is
  // not what was asked for.
  const int pixelBytes = depth <= 8 ? 1 : 4;
  // Depths 8 and 32 pass silently. A depth of 16 gives 4 bytes per pixel and a message, and a
  // depth of 4 gives 1 byte and a message.
  if (depth != 8 && depth != 32 && system) {
    char text[128];
    std::snprintf(text, sizeof(text), "Depth %d: drawing in %s.\n", depth,
                  pixelBytes == 1 ? "8-bit palette colour" : "32-bit true colour");
    system->Print(kMsgInitialization, text);
  }
  if (!driver2d.Setup(width, height, pixelBytes)) {
    char text[128];
    std::snprintf(text, sizeof(text), "Cannot make a frame of %dx%d pixels!\n", width, height);
    if (system) system->Print(kMsgFatalError, text);
    return kEFail;
  }
  return kOk;
}

nxResult nxSoftDriver3D::Open(const char* title) {
  // Width 0 stands for a frame not yet sized, so Open also works without an earlier Initialize.
  if (driver2d.Frame().Width() == 0 && nxFailed(Initialize())) return kEFail;
  return driver2d.Open(title);
}

nxResult nxSoftDriver3D::Close() {
  driver2d.Close();
  return kOk;
}

nxResult nxSoftDriver3D::BeginDraw(const int flags) {
  const nxResult result = driver2d.BeginDraw();
  // Colour 0 is black in both pixel sizes, and palette entry 0 stays black even if the palette is
  // chosen again below.
  if (nxSucceeded(result) && (flags & kDrawClearscreen)) driver2d.Clear(0);
  if (nxSucceeded(result) && (flags & kDraw3D)) {
    // Inverse depth 0 is infinitely far: every polygon drawn is nearer.
    driver2d.Frame().ClearDepth();
    // With 8-bit pixels this may replace the palette and convert every texture to new indices, so
    // it has to come before the frame's first polygon; otherwise one frame would mix indices of
    // two palettes.
    textures.FollowLitColours();
    raster.BeginFrame();
  }
  return result;
}

nxResult nxSoftDriver3D::FinishDraw() { return driver2d.FinishDraw(); }
nxResult nxSoftDriver3D::Print(const nxIntRect* area) { return driver2d.Print(area); }

nxResult nxSoftDriver3D::DrawPolygon(const nxDrawRecord* record) {
  return raster.DrawPolygon(record);
}

nxResult nxSoftDriver3D::DrawLine(const nxVec3& v1, const nxVec3& v2, const float fov,
                                  const int color) {
  // Points nearer than this do not project; the segment is cut there.
  const float nearZ = 0.01f;
  nxVec3 a = v1, b = v2;
  // A segment wholly in front of the near limit shows nothing, which counts as success.
  if (a.z < nearZ && b.z < nearZ) return kOk;
  if (a.z < nearZ || b.z < nearZ) {
    nxVec3& behind = a.z < nearZ ? a : b;
    const nxVec3& front = a.z < nearZ ? b : a;
    // The divisor is above zero because behind.z < nearZ <= front.z. With behind.z = -0.99 and
    // front.z = 1.01, t is 1.0 / 2.0 = 0.5, so the cut falls halfway along.
    const float t = (nearZ - behind.z) / (front.z - behind.z);
    behind.Set(behind.x + t * (front.x - behind.x), behind.y + t * (front.y - behind.y), nearZ);
  }
  // Camera y grows upward, frame rows downward, around the frame's centre.
  const nxSoftFrame& frame = driver2d.Frame();
  // For a 640x480 frame cx is 320 and top is 479 - 240 = 239, so a projected y of 239 lands on row
  // 0 and -240 on row 479.
  const float cx = static_cast<float>(frame.Width() / 2);
  const float top = static_cast<float>(frame.Height() - 1 - frame.Height() / 2);
  return driver2d.DrawLine(a.x * fov / a.z + cx, top - a.y * fov / a.z, b.x * fov / b.z + cx,
                           top - b.y * fov / b.z, color);
}

nxResult nxSoftDriver3D::StartPolygonFX(nxDriverTexture* texture, const uint32_t mode) {
  return raster.StartPolygonFX(texture, mode);
}

nxResult nxSoftDriver3D::FinishPolygonFX() { return raster.FinishPolygonFX(); }

nxResult nxSoftDriver3D::DrawPolygonFX(const nxDrawRecordFX* record) {
  return raster.DrawPolygonFX(record);
}

// The engine computes fog per vertex and hands it over in the polygon records; the fog-object
// operations are then never needed and accept whatever they get.
nxResult nxSoftDriver3D::GetFogMode(int* mode) {
  if (!mode) return kEFail;
  *mode = kFogEngine;
  return kOk;
}

nxResult nxSoftDriver3D::OpenFogObject(uint32_t, const nxFog*) { return kOk; }
nxResult nxSoftDriver3D::DrawFogPolygon(uint32_t, const nxFogRecord*, int) { return kOk; }
nxResult nxSoftDriver3D::CloseFogObject(uint32_t) { return kOk; }

bool nxSoftDriver3D::ValidState(const int option, const int32_t value) const {
  // The range test comes first because it guards the index into known.
  if (option < 0 || option >= kRenderStates || !known[option]) return false;
  switch (option) {
  case kRenderMipmap: return value >= 0 && value <= 4;
  case kRenderInterpolation: return value >= 0 && value <= 3;
  case kRenderMaxpolygons: return value >= 0;
  default: return true;
  }
}

nxResult nxSoftDriver3D::SetRenderState(const int option, const int32_t value) {
  if (!ValidState(option, value)) return kEFail;
  // The engine sets the depth test and polygon mode again for every polygon; the state, the
  // rasterizer's copy and the option shown are all kept equal, so an unchanged value is done.
  if (states[option] == value) return kOk;
  states[option] = value;
  raster.SetState(option, value);
  // States without a user option, such as the depth test, end here. For the others the copy keeps
  // the option's type, so any non-zero value shows as true in a boolean option.
  const nxOptionValue* shown = options.Find(option);
  if (shown) {
    nxOptionValue v = *shown;
    if (v.type == kOptionInt) v.i = value;
    else v.b = value != 0;
    options.Store(option, v);
  }
  return kOk;
}

nxResult nxSoftDriver3D::GetRenderState(const int option, int32_t* value) {
  if (!value || option < 0 || option >= kRenderStates || !known[option]) return kEFail;
  *value = states[option];
  return kOk;
}

// The way in from the options: it updates the state and the rasterizer but leaves the option's own
// value to the caller. A mipmap value of 7 returns false before anything has changed.
bool nxSoftDriver3D::OptionChanged(void* context, const int id, const nxOptionValue& value) {
  nxSoftDriver3D* self = static_cast<nxSoftDriver3D*>(context);
  const int32_t state = value.type == kOptionInt ? value.i : (value.b ? 1 : 0);
  if (!self->ValidState(id, state)) return false;
  self->states[id] = state;
  self->raster.SetState(id, state);
  return true;
}

nxResult nxSoftDriver3D::DumpCache() {
  textures.Dump();
  raster.DumpCache();
  return kOk;
}

nxResult nxSoftDriver3D::ClearCache() {
  // Registered textures stay, since callers may still hold pointers to them.
  raster.ClearCache();
  return kOk;
}

nxResult nxSoftDriver3D::GetWidth(int* width) {
  if (!width) return kEFail;
  *width = driver2d.Frame().Width();
  return kOk;
}

nxResult nxSoftDriver3D::GetHeight(int* height) {
  if (!height) return kEFail;
  *height = driver2d.Frame().Height();
  return kOk;
}

// Lightmaps of any size are fine: the rasterizer does not wrap them by masking.
nxResult nxSoftDriver3D::NeedsPO2Maps() { return 1; }

nxResult nxSoftDriver3D::GetMaximumAspectRatio(int* ratio) {
  // The texture manager accepts sides from 1 to 8192, so no texture it registers comes near this
  // ratio.
  if (!ratio) return kEFail;
  *ratio = 32768;
  return kOk;
}

nxResult nxSoftDriver3D::GetZBufPoint(const int x, const int y, uint32_t** entry) {
  if (!entry) return kEFail;
  *entry = driver2d.Frame().ZAt(x, y);
  // Depths are inverse, so a larger entry is nearer. When the frame has no entry for the point,
  // the caller gets null along with the failure.
  return *entry ? kOk : kEFail;
}

nxResult nxSoftDriver3D::GetDriver2D(nxDriver2D** driver) {
  if (!driver) return kEFail;
  *driver = &driver2d;
  return kOk;
}

nxResult nxSoftDriver3D::GetTextureManager(nxTextureManager** manager) {
  // The manager's Release counts on this driver, so a caller that releases this pointer without
  // its own AddRef gives back a reference belonging to someone else and may delete the driver
  // early.
  if (!manager) return kEFail;
  *manager = &textures;
  return kOk;
}
