/*
 * Prints engine objects as lines of text on a debug message channel. A world dump goes down level
 * by level, from sectors to polygons to their planes, lightmaps and light patches, with the
 * vector, matrix and plane dumps at the bottom. Object dumps print nothing for a null pointer,
 * apart from DumpFrustum, so callers can pass on what a getter gave. No state is kept between
 * calls, but their order shapes the layout, as some calls begin a line that the next one ends.
 */
#include "demokit/debugdump.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bsptree.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/lightmap.h"
#include "engine/lightpatch.h"
#include "engine/pools.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polyset.h"
#include "engine/polytext.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/spritelod.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "geom/box2d.h"
#include "geom/clipper.h"
#include "geom/frustrum.h"
#include "geom/matrix3.h"
#include "geom/plane3.h"
#include "geom/polygon2d.h"
#include "geom/vector2.h"
#include "geom/vector3.h"
#include "util/nameobject.h"

#define DEBUG_OUT(...) nxEnginePrintf(kMsgDebug0, __VA_ARGS__)

namespace {

// none stands in both for a null object and for an object without a name, so the result can go
// straight to %s.
const char* NameOf(const nxObject* object, const char* none = "") {
  const char* const name = object ? nxNameObject::GetName(object) : nullptr;
  return name ? name : none;
}

// Unlike NameOf this needs an object, so the dumps test for null before they call it.
long IdOf(const nxObject* object) { return long(object->GetID()); }

}  // namespace

void nxDebugDump::DumpVector3(const nxVec3& v, const char* label) {
  DEBUG_OUT("Vector '%s': (%f,%f,%f)\n", label, double(v.x), double(v.y), double(v.z));
}

void nxDebugDump::DumpVector2(const nxVec2& v, const char* label) {
  DEBUG_OUT("Vector '%s': (%f,%f)\n", label, double(v.x), double(v.y));
}

void nxDebugDump::DumpMatrix3(const nxMat3& m, const char* label) {
  DEBUG_OUT("Matrix '%s':\n", label);
  DEBUG_OUT("/\n");
  DEBUG_OUT("| %3.2f %3.2f %3.2f\n", double(m.m11), double(m.m12), double(m.m13));
  DEBUG_OUT("| %3.2f %3.2f %3.2f\n", double(m.m21), double(m.m22), double(m.m23));
  DEBUG_OUT("| %3.2f %3.2f %3.2f\n", double(m.m31), double(m.m32), double(m.m33));
  DEBUG_OUT("\\\n");
}

void nxDebugDump::DumpBox2D(const nxBox2D& box) {
  DEBUG_OUT("(%2.2f,%2.2f)-(%2.2f,%2.2f)", double(box.minx), double(box.miny), double(box.maxx),
            double(box.maxy));
}

void nxDebugDump::DumpPlane(const nxPlane3& plane) {
  DEBUG_OUT("A=%2.2f B=%2.2f C=%2.2f D=%2.2f\n", double(plane.a), double(plane.b), double(plane.c),
            double(plane.d));
}

void nxDebugDump::DumpCamera(const nxCamera* camera) {
  if (!camera) return;
  // "(?)" means that the camera is in no sector, while a sector without a name leaves the place
  // empty.
  DEBUG_OUT("nxSector: %s\n", camera->GetSector() ? NameOf(camera->GetSector()) : "(?)");
  DumpVector3(camera->GetOrigin(), "Camera vector");
  DumpMatrix3(camera->GetO2T(), "Camera matrix");
}

void nxDebugDump::DumpWorld(nxWorld* world) {
  if (!world) return;
  // The cast relies on the list holding nothing but sectors. With an empty list i starts at -1 and
  // nothing is printed.
  for (int i = world->sectors.Length() - 1; i >= 0; i--)
    DumpSectorContents(static_cast<nxSector*>(world->sectors.GetObject(i)));
}

void nxDebugDump::DumpSectorContents(nxSector* sector) {
  if (!sector) return;
  DumpSector(sector);
  for (int i = 0; i < sector->GetNumSprites(); i++) DumpSprite(sector->GetSprite(i));
  // Things form a linked list, while sprites are reached by index. DumpSector takes any polygon
  // set, so the heading of a thing says "sector" too.
  for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing()) DumpSector(t);
}

void nxDebugDump::DumpSprite(nxSprite3D* sprite) {
  if (!sprite) return;
  DEBUG_OUT("Dump sprite '%s' id=%ld:\n", NameOf(sprite), IdOf(sprite));
  // A sprite without a template prints no template lines. The matrix and the vector below share
  // one label and are told apart by the words Matrix and Vector.
  DumpSpriteTemplate(sprite->GetTemplate());
  DumpMatrix3(sprite->GetOrientation(), "Object->world");
  DumpVector3(sprite->GetPosition(), "Object->world");
}

void nxDebugDump::DumpSpriteTemplate(nxSpriteTemplate* tmpl) {
  if (!tmpl) return;
  DEBUG_OUT("Dump sprite template '%s' id=%ld:\n", NameOf(tmpl), IdOf(tmpl));
  DEBUG_OUT("%d vertices.\n", tmpl->GetVertexCount());
  DEBUG_OUT("%d triangles.\n", tmpl->GetTriangles().GetCount());
  DEBUG_OUT("%d frames.\n", tmpl->GetNumFrames());
  DEBUG_OUT("%d actions.\n", tmpl->GetNumActions());
}

void nxDebugDump::DumpSector(nxPolygonSet* set) {
  if (!set) return;
  DEBUG_OUT("========================================================\n");
  DEBUG_OUT("Dump sector '%s' id=%ld:\n", NameOf(set), IdOf(set));
  // The arrays grow as needed: the count is all the room they have in use.
  DEBUG_OUT("    num_vertices=%d max_vertices=%d num_polygon=%d max_polygon=%d\n",
            set->GetNumVertices(), set->GetNumVertices(), set->GetNumPolygons(),
            set->GetNumPolygons());
  DEBUG_OUT("This sector %s a BSP.\n", set->HasBsp() ? "uses" : "doesn't use");
  DEBUG_OUT("  Vertices:\n");
  // Each vertex is shown in world and in object space. The index is the one within the set,
  // whereas DumpPolygon counts a polygon's own corners from 0.
  for (int i = 0; i < set->GetNumVertices(); i++) {
    DEBUG_OUT("    Vertex[%d]=\n", i);
    DumpVector3(set->Vwor(i), "world");
    DumpVector3(set->Vobj(i), "object");
    DEBUG_OUT("\n");
  }
  DEBUG_OUT("  Polygons:\n");
  for (int i = 0; i < set->GetNumPolygons(); i++) {
    DEBUG_OUT("------------------------------------------\n");
    DumpPolygon(set->GetPolygon(i));
  }
}

void nxDebugDump::DumpPolygon(nxPolygon3D* polygon) {
  if (!polygon) return;
  // A null parent is allowed for: NameOf then gives an empty name and hasCamera below is false.
  nxPolygonSet* const set = polygon->GetParent();
  DEBUG_OUT("Dump polygon '%s/%s' id=%ld:\n", NameOf(set), NameOf(polygon), IdOf(polygon));
  const int count = polygon->GetNumVertices();
  DEBUG_OUT("    num_vertices=%d  max_vertices=%d\n", count, count);
  if (nxPortal* const portal = polygon->GetPortal()) {
    DEBUG_OUT("    Polygon is a NX portal to sector '%s'.\n", NameOf(portal->GetSector()));
    DEBUG_OUT("    Alpha=%d\n", portal->GetAlpha());
  }
  // Camera-space vertices exist only once the set has been drawn.
  const bool hasCamera = set && set->GetCameraVertices();
  for (int i = 0; i < count; i++) {
    const nxVec3& w = polygon->Vwor(i);
    if (hasCamera) {
      const nxVec3& c = polygon->Vcam(i);
      DEBUG_OUT("        v[%d]: (%f,%f,%f)  camera:(%f,%f,%f)\n", i, double(w.x), double(w.y),
                double(w.z), double(c.x), double(c.y), double(c.z));
    } else {
      DEBUG_OUT("        v[%d]: (%f,%f,%f)  camera:(none)\n", i, double(w.x), double(w.y),
                double(w.z));
    }
  }
  DumpPolyPlane(polygon->GetPlane());
  // A polygon without lightmap information skips this block. Levels 0 to 3 are labelled 1 to 4,
  // and DumpLightmap prints nothing for a level without a texture.
  if (nxLightmapShaded* const shaded = polygon->GetLightmapInfo()) {
    static const char* const labels[] = {"PolyTexture 1", "PolyTexture 2", "PolyTexture 3",
                                         "PolyTexture 4"};
    for (int level = 0; level < 4; level++)
      DumpLightmap(shaded->GetPolyTexture(level), labels[level]);
  }
  // Patches are chained through nextPoly. The light is shown by its address, which helps to see
  // which patches share one.
  for (const nxLightPatch* patch = polygon->GetLightPatches(); patch; patch = patch->nextPoly)
    DEBUG_OUT("  LightPatch (num_vertices=%d, light=%08lx)\n", patch->GetVertexCount(),
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(patch->GetLight())));
}

void nxDebugDump::DumpPolyPlane(nxPolyPlane* plane) {
  if (!plane) return;
  DEBUG_OUT("PolyPlane '%s' id=%ld:\n", NameOf(plane, "(no name)"), IdOf(plane));
  nxMat3 m;
  nxVec3 v;
  // GetTextureSpace fills m and v, whereas the other mappings come back as results. Mwt and Vwt
  // lead from world to texture space, Mct and Vct from camera to texture space.
  plane->GetTextureSpace(m, v);
  DumpMatrix3(m, "Mot");
  DumpVector3(v, "Vot");
  DumpMatrix3(plane->GetWorldToTextureMatrix(), "Mwt");
  DumpVector3(plane->GetWorldToTextureVector(), "Vwt");
  DumpMatrix3(plane->GetCameraToTextureMatrix(), "Mct");
  DumpVector3(plane->GetCameraToTextureVector(), "Vct");
  // The heading leaves the line open; DumpPlane adds the coefficients and ends it. The plane is
  // given in three spaces in turn.
  DEBUG_OUT("    Plane normal (object): ");
  DumpPlane(plane->ObjectPlane());
  DEBUG_OUT("    Plane normal (world):  ");
  DumpPlane(plane->WorldPlane());
  DEBUG_OUT("    Plane normal (camera): ");
  DumpPlane(plane->CameraPlane());
}

void nxDebugDump::DumpLightmap(const nxPolygonTexture* texture, const char* label) {
  if (!texture) return;
  DEBUG_OUT("  PolyTexture '%s'\n", label);
  const int columns = texture->GetDirtyColumns(), rows = texture->GetDirtyRows();
  // The size is the product of both sides: 8 columns and 4 rows print as 32=8x4. If either is 0,
  // the matrix is shown as NULL below.
  DEBUG_OUT("    dirty_size=%d=%dx%d dirty_cnt=%d\n", columns * rows, columns, rows,
            texture->GetDirtyCount());
  // The cells themselves are the driver's business; their count and shape tell enough here.
  if (columns * rows > 0) DEBUG_OUT("    dirty_matrix=%dx%d\n", columns, rows);
  else DEBUG_OUT("    dirty_matrix=NULL\n");
  DEBUG_OUT("    Imin_u=%d Imin_v=%d Imax_u=%d Imax_v=%d\n", texture->GetTexelMinU(),
            texture->GetTexelMinV(), texture->GetTexelMaxU(), texture->GetTexelMaxV());
  float minU = 0, minV = 0, maxU = 0, maxV = 0;
  texture->GetTextureBox(minU, minV, maxU, maxV);
  DEBUG_OUT("    Fmin_u=%f Fmin_v=%f Fmax_u=%f Fmax_v=%f\n", double(minU), double(minV),
            double(maxU), double(maxV));
  if (const nxPolygonLightmap* const lm = texture->GetLightmap())
    DEBUG_OUT("    lm: lwidth=%d lheight=%d rwidth=%d rheight=%d lm_size=%d\n", lm->GetWidth(),
              lm->GetHeight(), lm->GetRealWidth(), lm->GetRealHeight(), lm->GetStaticMapSize(0));
  else DEBUG_OUT("    lm: no lightmap\n");
  DEBUG_OUT("    shf_u=%d and_u=%d\n", texture->GetWidthShift(), texture->GetWidthMask());
  DEBUG_OUT("    du=%d dv=%d fdu=%f fdv=%f\n", texture->GetFixedOffsetU(),
            texture->GetFixedOffsetV(), double(texture->GetTexelOffsetU()),
            double(texture->GetTexelOffsetV()));
  DEBUG_OUT("    w=%d h=%d w_orig=%d size=%d\n", texture->GetWidth(), texture->GetHeight(),
            texture->GetExactWidth(), texture->GetSize());
  DEBUG_OUT("    mipmap_size=%d mipmap_shift=%d\n", texture->GetLightmapCellSize(),
            texture->GetLightmapCellShift());
}

void nxDebugDump::DumpPolygon2D(const nxPolygon2D* polygon, const char* label) {
  if (!polygon) return;
  DEBUG_OUT("Dump polygon 2D '%s':\n", label);
  // Count and capacity can differ here, unlike in DumpPolygon, which prints the count for both.
  DEBUG_OUT("    num_vertices=%d  max_vertices=%d\n", polygon->GetNumVertices(),
            polygon->GetMaxVertices());
  for (int i = 0; i < polygon->GetNumVertices(); i++) {
    const nxVec2& v = polygon->GetVertex(i);
    DEBUG_OUT("        v[%d]: (%f,%f)\n", i, double(v.x), double(v.y));
  }
}

void nxDebugDump::DumpPolygonClipper(PolygonClipper* clipper, const char* label) {
  if (!clipper) return;
  DEBUG_OUT("PolygonClipper '%s'\n", label);
  for (int i = 0; i < clipper->GetNumVertices(); i++) {
    const nxVec2 v = clipper->GetVertex(i);
    DEBUG_OUT("  %d: (%f,%f)\n", i, double(v.x), double(v.y));
  }
}

void nxDebugDump::DumpFrustum(const nxFrustrum* frustum, const char* label) {
  // The heading comes before the null test, so a null frustum still leaves its label, followed by
  // NULL.
  DEBUG_OUT("nxFrustrum '%s'\n", label);
  if (!frustum) {
    DEBUG_OUT("  NULL\n");
    return;
  }
  // An empty or infinite frustum ends the dump with one word; origin, vertices and back plane are
  // printed only for the others.
  if (frustum->IsEmpty()) {
    DEBUG_OUT("  EMPTY\n");
    return;
  }
  if (frustum->IsInfinite()) {
    DEBUG_OUT("  INFINITE\n");
    return;
  }
  DEBUG_OUT("  ");
  DumpVector3(frustum->GetOrigin(), "origin");
  for (int i = 0; i < frustum->GetNumVertices(); i++) {
    const std::string index = "[" + std::to_string(i) + "]";
    DEBUG_OUT("  ");
    DumpVector3(frustum->GetVertex(i), index.c_str());
  }
  if (const nxPlane3* const back = frustum->GetBackPlane()) {
    DEBUG_OUT("  ");
    DumpPlane(*back);
  }
}

void nxDebugDump::DumpBspNode(const nxPolygonBspTree* tree) {
  if (tree) DumpBspSubtree(tree->GetRoot(), "");
}

void nxDebugDump::DumpBspSubtree(const nxPolygonBspNode* node, const char* prefix) {
  // A missing child ends the recursion, so a Front or Back heading with no deeper lines under it
  // means that there is no subtree on that side.
  if (!node) return;
  // The prefix grows with the depth of the tree, however deep that is.
  const std::string deeper = std::string(prefix) + "  ";
  DEBUG_OUT("%sThere are %d polygons in this node.\n", prefix, node->GetCount());
  DEBUG_OUT("%s Front:\n", prefix);
  // The front subtree is printed in full before the back one. Each level adds two blanks: the root
  // has none, its children 2, their children 4. deeper must outlive both calls, as the children
  // read the prefix through a plain pointer.
  DumpBspSubtree(node->GetFront(), deeper.c_str());
  DEBUG_OUT("%s Back:\n", prefix);
  DumpBspSubtree(node->GetBack(), deeper.c_str());
}

namespace {

// kCount, largest and total vertex capacity of the polygons.
struct nxPoolMeasure {
  // Starting at 0 makes an empty list print max=0 and tot=0. Capacities of 4, 10 and 6 give count
  // 3, largest 10 and total 20, however many vertices the polygons hold.
  int count = 0, largest = 0;
  long total = 0;
  explicit nxPoolMeasure(const std::vector<nxPolygon2D*>& polygons) {
    for (const nxPolygon2D* const polygon : polygons) {
      count++;
      largest = std::max(largest, polygon->GetMaxVertices());
      total += polygon->GetMaxVertices();
    }
  }
};

}  // namespace

void nxDebugDump::DumpPool(const nxPolygon2DPool& pool, const char* label) {
  const nxPoolMeasure used(pool.GetUsed()), free(pool.GetFree());
  // The two calls make one line: the polygons in use first, then the free ones with the line end.
  DEBUG_OUT("Poly2D pool (%s): %d allocated (max=%d, tot=%ld), ", label, used.count, used.largest,
            used.total);
  DEBUG_OUT("%d freed (max=%d, tot=%ld).\n", free.count, free.largest, free.total);
}

void nxDebugDump::DumpLightPatchPool(const nxLightPatchPool& pool, const char* label) {
  DEBUG_OUT("LightPatch pool (%s): %d allocated, ", label, pool.GetUsedCount());
  DEBUG_OUT("%d freed.\n", pool.GetFreeCount());
}
