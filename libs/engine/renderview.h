// The per-frame copy of the camera that the drawing code works with, with the view's clipper,
// drivers, clip plane, draw callback and fog volumes.
#ifndef NX_ENGINE_RENDERVIEW_H
#define NX_ENGINE_RENDERVIEW_H

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/camera.h"
#include "engine/engineoptions.h"
#include "engine/framestamp.h"
#include "engine/ownedvector.h"
#include "engine/pools.h"
#include "geom/plane3.h"
#include "geom/polygon2d.h"
#include "system/iface/drawrecords.h"
#include "system/iface/driver3d.h"
#include "system/iface/halorenderer.h"

class nxCBuffer;
class nxClipper;
class nxDriver2D;
class nxDynLight;
class nxLight;
class nxPolygon3D;
class nxRenderView;
class nxSector;
class nxWorld;

// What a draw callback is handed.
enum {
  kCallbackPolygon = 1,
  kCallbackPolygon2D = 2,
  kCallbackSprite = 3,
  kCallbackSector = 4,
  kCallbackSectorEnd = 5,
  kCallbackThing = 6,
  kCallbackThingEnd = 7
};

// A view with a callback rasterizes nothing, draws no fog and makes no halos.
typedef void (*nxDrawFunc)(nxRenderView* view, int type, void* object);

// Scratch space of a frame being drawn: each call fills a record or the clip buffer and is done
// with it before the next one. Too large to make for every polygon, so a frame keeps one.
struct nxFrameScratch {
  nxDrawRecord regular;
  nxDrawRecordFX fx;
  nxFogRecord fog;
  nxVec3 clipVertices[kDrawMaxVertices];
  nxPolygon2D screen{kDrawMaxVertices};
  // The mesh of the sprite or curve being drawn, one entry per vertex (the FX vertex as an
  // unclipped triangle hands it over, and where it lies against the view), the corners of a
  // clipped triangle and the record handed to the driver. Only ever grown, so that a warm frame
  // allocates nothing.
  struct Mesh {
    std::vector<nxVec3> camera;
    std::vector<nxVec2> screen;
    std::vector<nxDrawVertexFX> fx;
    std::vector<uint8_t> where;
    std::vector<nxVec2> clipped;
    nxDrawRecordFX record;

    void Grow(int n) {
      if (static_cast<int>(camera.size()) >= n) return;
      camera.resize(n);
      screen.resize(n);
      fx.resize(n);
      where.resize(n);
    }
    void GrowClipped(size_t n) {
      if (clipped.size() < n) clipped.resize(n);
    }
  } mesh;
  // The lights a sprite's lighting update found near it.
  std::vector<nxLight*> nearbyLights;
};

// What every frame drawn of one world shares: the world keeps it and hands it to its views, so
// that the drawing code reaches it through the view and never asks the world. Not copied.
class nxWorldFrame {
 public:
  nxWorldFrame();
  nxWorldFrame(const nxWorldFrame&) = delete;
  nxWorldFrame& operator=(const nxWorldFrame&) = delete;
  ~nxWorldFrame();

  // Under which the polygon sets keep their camera vertices.
  nxFrameStamp stamp;
  // The running counts of the frame being drawn.
  nxFrameStats stats;
  std::unique_ptr<nxFrameScratch> scratch;
  // The screen polygons of the drawing path.
  nxPolygon2DPool screenPolygons;
  // The coverage buffer; none while it is off.
  std::unique_ptr<nxCBuffer> cbuffer;
  // The halos on screen or fading, and the driver's halo renderer (a reference is held; none
  // until the world is prepared with a driver that has one).
  nxOwnedVector<nxLightHalo> halos;
  nxHaloRenderer* haloRenderer = nullptr;
  // The world's dynamic lights (a list through the lights), which light the sprites drawn.
  nxDynLight* firstDynLight = nullptr;

  // Takes the record over (null: nothing).
  void AddHalo(nxLightHalo* halo);
  bool HasHalo(nxLight* light) const;
  // Lights that reach the position: flag 2 the sector's static lights, flag 4 the dynamic lights
  // in that sector. More than max: the max nearest, nearest first.
  int GetNearbyLights(nxSector* sector, const nxVec3& pos, int flags, nxLight** lights, int max);

 private:
  // The lights GetNearbyLights found; only ever grown, so that a warm lookup allocates nothing.
  struct NearbyLight {
    nxLight* light;
    float sqDistance;
  };
  std::vector<NearbyLight> nearbyFound;
};

// A fog volume the view passes through (camera space).
struct nxFogVolume {
  nxFogVolume* next;
  nxPlane3 entryPlane;
  // The top volume's exit plane is the plane of the polygon being drawn.
  nxPlane3 exitPlane;
  // False inside the viewer's own volume.
  bool useEntryPlane;
  const nxFog* fog;
};

class nxRenderView : public nxCamera {
 public:
  nxRenderView();
  explicit nxRenderView(const nxCamera& camera);
  nxRenderView(const nxCamera& camera, nxClipper* view, nxDriver3D* g3d, nxDriver2D* g2d);
  ~nxRenderView() override;

  // The 2D driver is asked from the 3D driver.
  void SetDriver3D(nxDriver3D* driver);
  nxDriver3D* GetDriver3D() const { return g3d; }
  nxDriver2D* GetDriver2D() const { return g2d; }
  void SetClipper(nxClipper* c) { view = c; }
  nxClipper* GetClipper() const { return view; }

  // The world being drawn: the settings the frame is drawn with and what its frames share (its
  // pools, statistics, coverage buffer and halos). A view of no world draws with the default
  // settings. Defined with the world (world.cpp), which hands these parts of itself to the view.
  void SetWorld(nxWorld* w);
  nxWorld* GetWorld() const { return world; }
  const nxEngineOptions& GetOptions() const { return *options; }
  // What the frames of the drawn world share; null for a view of no world.
  nxWorldFrame* GetFrame() const { return frame; }
  // The drawn world's frame stamp, under which the polygon sets keep their camera vertices; null
  // for a view of no world.
  nxFrameStamp* GetFrameStamp() const { return frame ? &frame->stamp : nullptr; }
  // The running counts of the frame, the coverage buffer (null while it is off) and the pool of
  // screen polygons: the drawn world's, null for a view of no world.
  nxFrameStats* GetStats() const { return frame ? &frame->stats : nullptr; }
  nxCBuffer* GetCBuffer() const { return frame ? frame->cbuffer.get() : nullptr; }
  nxPolygon2DPool* GetScreenPool() const { return frame ? &frame->screenPolygons : nullptr; }
  // The frame's scratch space: the drawn world's, or for a view of no world its own, which the
  // views copied from it share.
  nxFrameScratch& GetScratch();

  nxPolygon3D* GetPortalPolygon() const { return portalPolygon; }
  void SetPortalPolygon(nxPolygon3D* p) { portalPolygon = p; }

  const nxPlane3& GetClipPlane() const { return clipPlane; }
  void SetClipPlane(const nxPlane3& p) { clipPlane = p; }
  bool IsClipPlaneUsed() const { return doClipPlane; }
  void UseClipPlane(bool on) { doClipPlane = on; }

  void SetCallback(nxDrawFunc func, void* data) {
    callback = func;
    callbackData = data;
  }
  nxDrawFunc GetCallback() const { return callback; }
  void* GetCallbackData() const { return callbackData; }

  nxFogVolume* GetFirstFog() const { return fogInfo; }
  void SetFirstFog(nxFogVolume* fog) { fogInfo = fog; }
  bool AddedFogInfo() const { return addedFogInfo; }
  void SetAddedFogInfo(bool added) { addedFogInfo = added; }

 private:
  nxClipper* view = nullptr;
  nxWorld* world = nullptr;
  const nxEngineOptions* options = &kDefaultEngineOptions;
  nxWorldFrame* frame = nullptr;
  nxDriver3D* g3d = nullptr;
  nxDriver2D* g2d = nullptr;
  nxPolygon3D* portalPolygon = nullptr;
  nxPlane3 clipPlane{0, 0, 1, -1};
  bool doClipPlane = false;
  nxDrawFunc callback = nullptr;
  void* callbackData = nullptr;
  nxFogVolume* fogInfo = nullptr;
  bool addedFogInfo = false;
  std::shared_ptr<nxFrameScratch> ownScratch;
};

#endif
