/*
 * Places, merges, draws and lights an object made of polygons and curves. Vertices exist in object
 * space and in world space, and Transform carries them from one to the other after the thing has
 * been moved or turned. Merging adds the vertices first and records where each one went, then
 * renumbers the polygons through that map. Draw, DrawFogged and Shine first bring the vertices
 * into the space of the viewer or light and then walk the polygons, with drawDepth raised
 * meanwhile.
 */
#include "engine/thing.h"

#include <cmath>
#include <vector>

#include "engine/curve.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/shine.h"
#include "engine/thingtemplate.h"
#include "geom/polygon2d.h"
#include "util/nameobject.h"

nxThing::nxThing() = default;

nxThing::~nxThing() = default;

void nxThing::SetMovable(const bool on) {
  SetFlags(kThingMovable, on ? kThingMovable : 0);
  if (!on) return;
  // Made once and reused by later calls; switching movable off leaves it in place.
  if (referenceVertex < 0) referenceVertex = AddVertex(0, 0, 0);
  // The bounds start inside out so that the first vertex replaces them. With no other vertex they
  // cancel, (1e9 - 1e9) * 0.5 = 0, and the reference lands on the object's origin.
  nxVec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (int i = 0; i < GetNumVertices(); i++) {
    // Its own old position must not count, or it would pull the centre towards itself.
    if (i == referenceVertex) continue;
    const nxVec3& v = objectVertices[i];
    lo.Set(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
    hi.Set(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
  }
  objectVertices[referenceVertex] = (lo + hi) * 0.5f;
  // The world copy is updated along with it, because GetDepth reads that one and Transform may not
  // run in between.
  worldVertices[referenceVertex] = transform.This2Other(objectVertices[referenceVertex]);
}

float nxThing::GetDepth(const nxReversibleTransform& view) const {
  const nxVec3& at = referenceVertex >= 0 ? worldVertices[referenceVertex] : transform.GetOrigin();
  return view.Other2This(at).z;
}

void nxThing::Transform() {
  if (!GetBoundingBox()) CreateBoundingBox();
  for (int i = 0; i < GetNumVertices(); i++)
    worldVertices[i] = transform.This2Other(objectVertices[i]);
  for (nxPolygon3D* p : polygons.Items()) p->ObjectToWorld(transform);
}

// The world vertices are not recomputed here; Transform has to follow a move.
void nxThing::SetPosition(nxSector* s, const nxVec3& position) {
  transform.SetOrigin(position);
  SetSector(s);
  for (nxPolygon3D* p : polygons.Items()) p->SetSector(s);
}

void nxThing::Rotate(const nxMat3& matrix) {
  // Read before and set again after the matrix changes, so that the thing turns about its own
  // origin and stays where it is.
  const nxVec3 origin = transform.GetOrigin();
  transform.SetT2O(matrix * transform.GetT2O());
  transform.SetOrigin(origin);
}

bool nxThing::SetTransformMatrix(const nxMat3& worldToObject) {
  // A matrix that cannot be inverted reliably is refused and the old transform stays: a uniform
  // scale of 0.00001 has determinant 1e-15 and fails.
  const float det = worldToObject.Determinant();
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
  transform.SetO2T(worldToObject);
  return true;
}

void nxThing::Merge(nxThing* other) {
  if (!other || other == this) return;
  // The map records the index AddVertexSmart returned for each vertex, so nothing below relies on
  // the new vertices being consecutive.
  std::vector<int> map(other->GetNumVertices());
  for (int i = 0; i < other->GetNumVertices(); i++) map[i] = AddVertexSmart(other->Vwor(i));
  // The other thing's polygons move here: deleting it leaves them alone.
  for (std::unique_ptr<nxPolygon3D>& p : other->polygons.ReleaseAll()) {
    int* const indices = p->GetVertices().GetIndices();
    // Indices are rewritten in place: with map {8, 9, 5} a polygon 0, 2, 1 becomes 8, 5, 9. This
    // has to happen before the polygon joins this thing, whose vertices the new numbers refer to.
    for (int i = 0; i < p->GetNumVertices(); i++) indices[i] = map[indices[i]];
    AddPolygon(p.release());
  }
}

void nxThing::MergeTemplate(const nxThingTemplate* source, nxTextureHandle* defaultTexture,
                            const nxMat3* matrix, const nxVec3* move) {
  if (!source) return;
  sourceTemplate = source;
  SetCurveScale(source->GetCurveScale());
  const nxFog& templateFog = source->GetFog();
  if (templateFog.enabled)
    SetFog(templateFog.red, templateFog.green, templateFog.blue, templateFog.density);

  const nxMat3 m = matrix ? *matrix : nxMat3();
  const nxVec3 offset = move ? *move : nxVec3(0, 0, 0);
  SetCurveCenter(m * source->GetCurveCenter() + offset);
  std::vector<int> map(source->GetNumVertices());
  for (int i = 0; i < source->GetNumVertices(); i++)
    map[i] = AddVertexSmart(m * source->GetVertex(i) + offset);

  // The template's texture spaces map template coordinates; the vertices moved by m and offset.
  const nxMat3 inverse = m.GetInverse();
  for (int i = 0; i < source->GetNumPolygons(); i++) {
    const nxPolygonTemplate* const pt = source->GetPolygon(i);
    // Checked before NewPolygon, so that a rejected polygon leaves nothing half built behind and
    // map is not read outside its range.
    const int bad = source->FindBadVertex(pt);
    if (bad >= 0) {
      const char* const name = nxNameObject::GetName(source);
      nxEnginePrintf(kMsgFatalError,
                     "Polygon '%s' of thing template '%s' names vertex %d, which the template "
                     "lacks; it is left out!\n",
                     pt->GetName(), name ? name : "", pt->GetVertex(bad));
      continue;
    }
    nxPolygon3D* const p = NewPolygon(pt->GetTexture() ? pt->GetTexture() : defaultTexture);
    if (pt->GetName()[0]) nxNameObject::AddName(p, pt->GetName());
    for (int k = 0; k < pt->GetNumVertices(); k++) p->AddVertex(map[pt->GetVertex(k)]);
    // A moved point is P' = m * P + offset, so T * (P - V) equals T * inverse * (P' - (m * V +
    // offset)). With m doubling, offset (10, 0, 0), T identity and V zero, the point (1, 0, 0)
    // moves to (12, 0, 0) and still gets 0.5 * (12 - 10) = 1.
    p->SetTextureSpace(pt->GetTextureMatrix() * inverse, m * pt->GetTextureVector() + offset);
    p->SetFlags(kPolyLighting, pt->GetLighting() ? kPolyLighting : 0);
    p->SetFlags(kPolyMipmap, pt->GetMipmap() ? kPolyMipmap : 0);
    if (pt->HasFlatColor()) p->SetFlatColor(pt->GetFlatColor());
    if (pt->GetGouraud() || pt->HasUV()) {
      p->SetTextureType(kTextureTypeGouraud);
      nxGouraudShaded* const gouraud = p->GetGouraudInfo();
      // Sized from the polygon's vertex count, so it has to come after all AddVertex calls and
      // before the first SetUV.
      gouraud->Setup(p->GetNumVertices());
      if (pt->GetGouraud()) gouraud->SetGouraud(true);
      if (pt->HasUV())
        for (int k = 0; k < p->GetNumVertices(); k++) {
          const nxVec2 uv = pt->GetUV(k);
          gouraud->SetUV(k, uv.x, uv.y);
        }
    }
  }
  for (int i = 0; i < source->GetNumCurves(); i++) {
    nxCurveTemplate* const ct = source->GetCurve(i);
    nxCurve* const curve = ct->MakeCurve();
    if (!curve->GetTexture()) curve->SetTexture(defaultTexture);
    AddCurve(curve);
    for (int k = 0; k < ct->NumVertices(); k++) {
      // Control vertices join the thing with the same move as the template's vertices.
      const int j = ct->GetVertex(k);
      // Unlike a polygon with a bad vertex, the curve stays in the thing: only this control point
      // is left unset.
      if (j < 0 || j >= source->GetNumCurveVertices()) {
        const char* const name = nxNameObject::GetName(source);
        nxEnginePrintf(kMsgFatalError,
                       "Curve %d of thing template '%s' names control vertex %d, which the "
                       "template lacks!\n",
                       i, name ? name : "", j);
        continue;
      }
      curve->SetControlPoint(
          k, AddCurveVertex(m * source->GetCurveVertex(j) + offset, source->GetCurveTexel(j)));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void nxThing::Draw(nxRenderView* view, const bool zTest) {
  drawDepth++;
  TransformToCamera(*view, view->GetFrameStamp());
  if (view->GetCallback()) view->GetCallback()(view, kCallbackThing, this);
  if (nxFrameStats* const stats = view->GetStats()) stats->polygonsConsidered += GetNumPolygons();
  DrawCurves(view, zTest);
  // The test guards the polygons alone; the curves have been drawn by then whatever it says.
  if (AnyVertexInFront()) DrawPolygons(polygons.Data(), GetNumPolygons(), view, zTest);
  if (view->GetCallback()) view->GetCallback()(view, kCallbackThingEnd, this);
  drawDepth--;
}

bool nxThing::AnyVertexInFront() const {
  // A polygon with no vertex at or before the viewer's plane is never drawn: a thing wholly
  // behind the viewer (the rest of the room, as one walks through it) has nothing to project.
  const nxVec3* const camera = GetCameraVertices();
  // Without camera positions nothing can be ruled out, so the thing counts as visible.
  if (!camera) return true;
  for (int i = 0; i < GetNumVertices(); i++)
    if (camera[i].z >= 0) return true;
  return false;
}

void nxThing::DrawFogged(nxRenderView* view) {
  drawDepth++;
  TransformToCamera(*view, view->GetFrameStamp());
  nxDrawFunc const callback = view->GetCallback();
  nxDriver3D* const g3d = view->GetDriver3D();
  // With a callback set, polygons are only reported and the driver is left alone. The condition
  // must match the one at CloseFogObject, so that each open has its close.
  if (!callback && g3d) g3d->OpenFogObject(GetID(), &fog);
  nxPolygon2DPool* const pool = view->GetScreenPool();
  nxFrameStats* const stats = view->GetStats();
  if (stats) stats->polygonsConsidered += GetNumPolygons();
  // First the faces turned away from the viewer (where the volume ends, type 1), then those
  // turned towards it (where it begins, type 0). Back faces project reversed, hence the flipped
  // mirror flag.
  for (int pass = 0; pass < 2; pass++) {
    const bool front = pass == 1;
    // In a plain view the passes use mirror = true, then false; in a mirrored view false, then
    // true.
    const bool mirror = front ? view->IsMirrored() : !view->IsMirrored();
    for (nxPolygon3D* p : polygons.Items()) {
      if (p->IsSplit() || !p->GetPlane()) continue;
      nxPolygon2D* const screen = TakeScreenPolygon(pool);
      if (ProjectToScreen(p, view, *screen, front, mirror)) {
        if (stats) stats->polygonsDrawn++;
        if (callback) {
          callback(view, kCallbackPolygon, p);
          callback(view, kCallbackPolygon2D, screen);
        } else {
          // The plane has to be in camera space before DrawFog reads it, and this is done only for
          // polygons that survived projection.
          p->GetPlane()->WorldToCamera(*view, p->Vcam(0));
          DrawFog(*screen, g3d, p, p->GetPlane(), mirror, GetID(), front ? 0 : 1,
                  view->GetOptions(), view->GetScratch().fog);
        }
      }
      // Given back whether or not the projection succeeded, so that each polygon taken from the
      // pool returns to it.
      GiveBackScreenPolygon(pool, screen);
    }
  }
  if (!callback && g3d) g3d->CloseFogObject(GetID());
  drawDepth--;
}

// nxThing::IntersectSphere is with the sector's in sector.cpp.

// ---------------------------------------------------------------------------------------------
// Lighting

void nxThing::Shine(nxShineContext& context) {
  if (!context.frustum) return;
  drawDepth++;
  // The light's space is the world shifted to the apex of the frustum, without rotation: both
  // matrices are identity.
  TransformToCamera(nxReversibleTransform(nxMat3(), nxMat3(), context.frustum->GetOrigin()),
                    context.world.frameStamp);
  const int pass = context.options->LightingPass;
  // Light may reach the thing several times in one pass, for instance through different frustums.
  // Only the first arrival finds another number stored and sets firstVisit to 1; the later ones
  // set 0.
  if (lightingPass != pass) {
    lightingPass = pass;
    context.firstVisit = 1;
  } else {
    context.firstVisit = 0;
  }
  // A polygon that hands the light on may come back to this thing with another apex; its
  // vertices are put back for the next polygon.
  nxVec3* const vertices = cameraVertices;
  nxCameraVertexArray* const current = cache.current;
  for (nxPolygon3D* p : polygons.Items()) {
    p->CalculateLighting(context);
    cameraVertices = vertices;
    // Array and cache entry are restored as a pair, also after the last polygon, so that the
    // curves below start from the same state.
    cache.current = current;
  }
  for (nxCurve* c : curves.Items()) c->CalculateLighting(context);
  drawDepth--;
}

void nxThing::InitLightmaps(const nxEngineOptions& options, const nxLightmapCache& cache) {
  // The index i identifies the polygon to the cache and must match the one CacheLightmaps passes,
  // so the order of the polygons must not change between the two calls. Curves use CurveCacheIndex
  // in both places for the same reason.
  for (int i = 0; i < GetNumPolygons(); i++) polygons[i]->InitLightMaps(cache, this, usesCache, i);
  for (int i = 0; i < GetNumCurves(); i++)
    curves[i]->InitLightMaps(options, cache, this, usesCache, CurveCacheIndex(i));
}

void nxThing::CacheLightmaps(const nxLightmapCache& cache) {
  for (int i = 0; i < GetNumPolygons(); i++) {
    // Counted as written already, so that only the mean colour is computed.
    if (!usesCache)
      if (nxLightmapShaded* const info = polygons[i]->GetLightmapInfo())
        info->SetLightmapUpToDate(true);
    polygons[i]->CacheLightMaps(cache, this, i);
  }
  for (int i = 0; i < GetNumCurves(); i++) {
    if (!usesCache) curves[i]->SetLightmapUpToDate(true);
    curves[i]->CacheLightMaps(cache, this, CurveCacheIndex(i));
  }
}

void nxThing::CreateLightmapMipmaps(nxDriver3D* g3d, const nxEngineOptions& options) {
  for (nxPolygon3D* p : polygons.Items()) p->CreateMipmapLightmaps(g3d, options);
}

bool nxThing::CanBeStatic() const {
  // Any one of these is enough to refuse: the flag, fog, a single curve or a running script.
  return !TestFlags(kThingNostatic) && !HasFog() && GetNumCurves() == 0 && !HasRunningScript();
}
