/*
 * Turns a polygon's camera-space corners into a screen outline and hands it to the driver as a
 * filled record, a fog record or lines. A polygon is first tested against the viewer and cut by an
 * optional plane, then projected, with the corners behind the near limit replaced by points far
 * off screen. Drawing copies the outline into a record, fills in the fog late because that reads
 * the record's plane or depths, and passes it on. Filled polygons use records in the view's shared
 * scratch space, so a field left over from the previous polygon has to be set again.
 */
#include "engine/screenpoly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightpatch.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polyset.h"
#include "engine/renderview.h"
#include "geom/clipper.h"
#include "geom/math2d.h"
#include "geom/polygon2d.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"

namespace {

// Corners with a smaller z are not divided by it: ProjectOutline replaces them by points on a
// square that reaches kFar in each direction.
const float kNearLimit = 0.01f;
const float kFar = 1e6f;
const int kFogTableSize = 1600;

// Built once and never changed after.
float fogTable[kFogTableSize];
bool fogTableBuilt = false;

void BuildFogTable() {
  if (fogTableBuilt) return;
  // Fog intensity for a path of i / 256: entry 0 is 0, entry 256 about 0.63 and the last one about
  // 0.998.
  for (int i = 0; i < kFogTableSize; i++) fogTable[i] = 1.0f - expf(-i / 256.0f);
  fogTableBuilt = true;
}

const char* NameOf(const char* name) { return name ? name : ""; }

void TooManyVertices(nxPolygon3D* polygon, int n) {
  const nxPolygonSet* const set = polygon ? polygon->GetParent() : nullptr;
  nxEnginePrintf(kMsgDebug0, "Polygon '%s/%s' needs %d vertices (at most %d): not drawn.\n",
                 NameOf(set ? set->GetName() : nullptr),
                 NameOf(polygon ? polygon->GetName() : nullptr), n, kDrawMaxVertices);
}

// z must not be 0, so callers test it against the near limit first. With FieldOfView 400 and
// FrameShiftX 320, a point at x 2 and z 4 lands at 2 * 100 + 320 = 520.
nxVec2 Project(const nxVec3& v, const nxEngineOptions& options) {
  const float iz = options.FieldOfView / v.z;
  return nxVec2(v.x * iz + options.FrameShiftX, v.y * iz + options.FrameShiftY);
}

}  // namespace

// An index outside the table gives 0, just as AccumulateFog adds nothing for a path too long for
// the table.
float FogTableEntry(int i) {
  BuildFogTable();
  return i >= 0 && i < kFogTableSize ? fogTable[i] : 0.0f;
}

void AddPerspective(nxPolygon2D& polygon, float x, float y, float z,
                    const nxEngineOptions& options) {
  const float iz = options.FieldOfView / z;
  polygon.AddVertex(x * iz + options.FrameShiftX, y * iz + options.FrameShiftY);
}

// ---------------------------------------------------------------------------------------------
// Clipping and projection

bool nxPolygon3D::ClipPolyPlane(const nxPlane3* clip, const nxVec3& viewer, nxVec3* out, int& count,
                                bool front) {
  const int n = GetNumVertices();
  // The camera vertices have to be there before Vcam is used. On this and the next two ways out,
  // out and count are left as they were.
  if (!parent || !parent->GetCameraVertices() || !plane) return false;
  // The side the viewer is on first: it turns away half of a closed mesh for one product.
  if (TurnedAway(viewer, front)) return false;
  // A single corner at z 0 or more keeps the polygon; the corners behind the viewer are left for
  // the projection to deal with.
  int visible = 0;
  for (int i = 0; i < n; i++)
    if (Vcam(i).z >= 0) visible++;
  if (visible == 0) return false;

  // Clipping adds at most one vertex.
  if (n + (clip ? 1 : 0) > kDrawMaxVertices) {
    TooManyVertices(this, n + 1);
    return false;
  }
  // Copied whole before any cut, so that the two cases without one, no plane or all corners
  // inside, only have to set count.
  for (int i = 0; i < n; i++) out[i] = Vcam(i);
  if (!clip) {
    count = n;
    return true;
  }

  // The kept side is the one where Classify is negative. The tolerance of 1e-6 lets a corner lying
  // on the plane count as inside, so rounding there does not start a cut.
  int inside = 0;
  for (int i = 0; i < n; i++)
    if (clip->Classify(Vcam(i)) <= 1e-6f) inside++;
  if (inside == 0) return false;
  if (inside == n) {
    count = n;
    return true;
  }
  // Each edge runs from the previous corner p to c, beginning with the one that closes the
  // polygon. An edge that changes sides emits its crossing, and then c follows if it is inside. A
  // square with one corner outside keeps three corners and gains two crossings: five, the n + 1
  // allowed for above, which holds for convex polygons.
  count = 0;
  nxVec3 p = Vcam(n - 1);
  bool pIn = clip->Classify(p) <= 1e-6f;
  for (int i = 0; i < n; i++) {
    const nxVec3 c = Vcam(i);
    const bool cIn = clip->Classify(c) <= 1e-6f;
    if (pIn != cIn) {
      // Measured from the end nearer the plane, so neighbours sharing this edge (walked the
      // other way) get the same point.
      const float dp = std::fabs(clip->Classify(p)), dc = std::fabs(clip->Classify(c));
      // At equal distances the coordinates decide, so the choice still does not depend on the
      // direction the edge is walked in.
      const bool fromP =
          dp != dc ? dp < dc
                   : p.x < c.x || (p.x == c.x && (p.y < c.y || (p.y == c.y && p.z < c.z)));
      const nxVec3& a = fromP ? p : c;
      const nxVec3 d = (fromP ? c : p) - a;
      // Classify changes by Normal() * d over the whole edge. With a at -1 and the other end at 3
      // the change is 4, so t is 1/4.
      const float t = -clip->Classify(a) / (clip->Normal() * d);
      out[count++] = a + t * d;
    }
    if (cIn) out[count++] = c;
    p = c;
    pIn = cIn;
  }
  return true;
}

// With front set, a viewer on the negative side of the plane sees the polygon; without it, one on
// the positive side does. A viewer exactly in the plane is not turned away in either case. A
// polygon without a plane counts as turned away, so ClipPolyPlane drops it.
bool nxPolygon3D::TurnedAway(const nxVec3& viewer, const bool front) const {
  if (!plane) return true;
  const float v = plane->Classify(viewer);
  return (v <= 0) != front && v != 0;
}

namespace {

// Screen direction in which the projection of a -> b runs off as b goes behind the near limit;
// falls back to the camera-space plane's (A, B), then to b - a (a - b for an entry).
bool OffscreenDirection(const nxVec3& a, const nxVec3& b, nxPlaneDirection planeDirection,
                        void* data, bool entry, float& dx, float& dy) {
  // Along a + t * (b - a) the slope of x / z is this dx over z squared, and that of y / z is dy
  // over the same divisor, so the divisor can be dropped. For a = (1, 0, 1) and b = (3, 0, -1), dx
  // is 3 + 1 = 4: the projection runs off to the right.
  dx = a.z * b.x - a.x * b.z;
  dy = a.z * b.y - b.z * a.y;
  if (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f && planeDirection)
    planeDirection(data, a, dx, dy);
  if (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f) {
    dx = entry ? a.x - b.x : b.x - a.x;
    dy = entry ? a.y - b.y : b.y - a.y;
  }
  // A direction of exactly 0 has no point at the far square.
  return dx != 0 || dy != 0;
}

}  // namespace

namespace {

struct PolygonPlane {
  nxPolyPlane* plane;
  const nxReversibleTransform* camera;
};

// Reached only when an edge gives no direction of its own, so the plane is brought to camera
// space, through that vertex, just for this case. Returning false leaves a and b alone, and
// OffscreenDirection goes on to its last fallback.
bool PolygonPlaneDirection(void* data, const nxVec3& vertex, float& a, float& b) {
  const PolygonPlane* const p = static_cast<const PolygonPlane*>(data);
  if (!p->plane) return false;
  p->plane->WorldToCamera(*p->camera, vertex);
  a = p->plane->CameraPlane().a;
  b = p->plane->CameraPlane().b;
  return true;
}

}  // namespace

bool nxPolygon3D::DoPerspective(const nxReversibleTransform& camera, const nxVec3* src, int n,
                                nxPolygon2D& dest, bool mirror, const nxEngineOptions& options) {
  PolygonPlane data{plane, &camera};
  // Interpolated colours need every corner in front of the viewer.
  const bool farPoints = GetTextureType() != kTextureTypeGouraud && !CheckFlags(kPolyFlatcol);
  return ProjectOutline(src, n, dest, mirror, farPoints, PolygonPlaneDirection, &data, options);
}

bool ProjectOutline(const nxVec3* src, int n, nxPolygon2D& dest, bool mirror, bool farPoints,
                    nxPlaneDirection planeDirection, void* data, const nxEngineOptions& options) {
  dest.MakeEmpty();
  if (n <= 0) return false;
  int i;
  // Stops at the first corner behind the limit. The last vertex in dest is then the projection of
  // corner i - 1, from which the way off screen is measured.
  for (i = 0; i < n && src[i].z >= kNearLimit; i++)
    AddPerspective(dest, src[i].x, src[i].y, src[i].z, options);
  if (i == n) return true;

  // From here on a false return can leave part of an outline in dest, so the result has to be
  // checked before dest is drawn.
  if (!farPoints) return false;

  // The outline goes behind the limit between a and b and comes back between c and d. Corners
  // front, front, behind, behind, front give a 1, b 2, c 3, d 4 and rest 4. Corners behind, front,
  // front, behind give a 2, b 3, c 0, d 1 and rest 4, because the front run is projected on the
  // spot.
  int a, b, c, d;
  // Index of the first vertex that follows the run behind the limit and is not yet projected;
  // n when every front vertex has been projected.
  int rest;
  if (i > 0) {
    a = i - 1;
    b = i;
    int j = i;
    while (j < n && src[j].z < kNearLimit) j++;
    c = j - 1;
    d = j < n ? j : 0;
    rest = j;
  } else {
    int j = 0;
    while (j < n && src[j].z < kNearLimit) j++;
    if (j == n) {
      // Nothing in front: drawn only when it surrounds the view axis, as the whole square.
      for (int k = 0; k < n; k++) {
        const nxVec3& p = src[k == 0 ? n - 1 : k - 1];
        const nxVec3& q = src[k];
        // Equals q.x * p.y - q.y * p.x, whose sign tells on which side of the edge the view axis
        // lies. One edge with the axis on its other side, or passing through it, rejects the
        // polygon. From (-1, -1) to (-1, 1) it is 2, and the other three sides of that square give
        // 2 as well.
        const float cross = (q.x - p.x) * p.y - (q.y - p.y) * p.x;
        if (mirror ? cross > -1e-6f : cross <= 1e-6f) return false;
      }
      // The square is wound the way the accepted outline is, which is the opposite way round in a
      // mirrored view.
      if (!mirror) {
        dest.AddVertex(-kFar, -kFar);
        dest.AddVertex(-kFar, kFar);
        dest.AddVertex(kFar, kFar);
        dest.AddVertex(kFar, -kFar);
      } else {
        dest.AddVertex(kFar, -kFar);
        dest.AddVertex(kFar, kFar);
        dest.AddVertex(-kFar, kFar);
        dest.AddVertex(-kFar, -kFar);
      }
      return true;
    }
    c = j - 1;
    d = j;
    int k = j;
    while (k < n && src[k].z >= kNearLimit) {
      AddPerspective(dest, src[k].x, src[k].y, src[k].z, options);
      k++;
    }
    a = k - 1;
    b = k < n ? k : 0;
    rest = n;
    // A convex polygon crosses the near limit once; a second run cannot be projected.
    for (; k < n; k++)
      if (src[k].z >= kNearLimit) return false;
  }
  for (int k = rest; k < n; k++)
    if (src[k].z < kNearLimit) return false;

  const nxVec3& va = src[a];
  const nxVec3& vb = src[b];
  const nxVec3& vc = src[c];
  const nxVec3& vd = src[d];

  float dx, dy;
  if (!OffscreenDirection(va, vb, planeDirection, data, false, dx, dy)) return false;
  const nxVec2 last = *dest.GetLast();
  nxVec2 farExit;
  // Dividing by the larger component keeps the other coordinate from growing far beyond kFar. From
  // (300, 200) in direction (2, 1), x becomes 1e6 and y (1e6 - 300) / 2 + 200 = 500050.
  if (std::fabs(dy) < std::fabs(dx)) {
    farExit.x = dx > 0 ? kFar : -kFar;
    farExit.y = (farExit.x - last.x) * dy / dx + last.y;
  } else {
    farExit.y = dy > 0 ? kFar : -kFar;
    farExit.x = (farExit.y - last.y) * dx / dy + last.x;
  }

  // With a single corner behind the limit and its z not below about 0, the exit direction serves
  // for the entry too: at z 0 both edges run off towards (vb.x, vb.y). Otherwise the entry is
  // worked out backwards, from d towards c, so that it also starts at a corner that can be
  // projected.
  if (!(c == b && vc.z > -1e-6f) && !OffscreenDirection(vd, vc, planeDirection, data, true, dx, dy))
    return false;
  const nxVec2 start = Project(vd, options);
  nxVec2 farEntry;
  if (std::fabs(dy) < std::fabs(dx)) {
    farEntry.x = dx < 0 ? -kFar : kFar;
    farEntry.y = (farEntry.x - start.x) * dy / dx + start.y;
  } else {
    farEntry.y = dy < 0 ? -kFar : kFar;
    farEntry.x = (farEntry.y - start.y) * dx / dy + start.x;
  }

  // The order keeps dest one closed outline: the front corners so far, the exit, the corners of
  // the far square between exit and entry, the entry, and then the front corners from rest on.
  dest.AddVertex(farExit.x, farExit.y);
  int qE, qN;
  if (!mirror) {
    // Corners are numbered 0 (kFar, kFar), 1 (kFar, -kFar), 2 (-kFar, -kFar), 3 (-kFar, kFar). The
    // two diagonals of the square tell which side a far point is on, and qE and qN become the
    // first corner after that side. An exit on the right and an entry on the left give 1 and 3, so
    // corners 1 and 2 are added; two points on one side add none.
    qE = farExit.y < farExit.x ? 1 : 0;
    if (farExit.x < -farExit.y) qE ^= 3;
    qN = farEntry.y < farEntry.x ? 1 : 0;
    if (!(-farEntry.y < farEntry.x)) qN ^= 3;
    // An exit lying exactly on corner 0 or 1 moves on to the next one, or the same point would be
    // added twice.
    if ((qE == 0 && farExit.y == farExit.x) || (qE == 1 && farExit.y == -farExit.x)) qE++;
    if ((qN == 0 && farEntry.x == farEntry.y) || (qN == 1 && -farEntry.x == farEntry.y)) qN++;
    for (int q = qE; q != qN; q = (q + 1) % 4)
      dest.AddVertex(q & 2 ? -kFar : kFar, q == 0 || q == 3 ? kFar : -kFar);
  } else {
    // The same walk the other way round: corner 0 is (-kFar, kFar), 1 (-kFar, -kFar), 2 (kFar,
    // -kFar) and 3 (kFar, kFar). An exit on the right now starts at corner 3.
    qE = farExit.y < farExit.x ? 3 : 0;
    if (farExit.x < -farExit.y) qE ^= 1;
    qN = farEntry.y < farEntry.x ? 3 : 0;
    if (!(-farEntry.y < farEntry.x)) qN ^= 1;
    if ((qE == 0 && farExit.y == -farExit.x) || (qE == 1 && farExit.y == farExit.x)) qE++;
    if ((qN == 0 && -farEntry.x == farEntry.y) || (qN == 1 && farEntry.x == farEntry.y)) qN++;
    for (int q = qE; q != qN; q = (q + 1) % 4)
      dest.AddVertex(q & 2 ? kFar : -kFar, q == 0 || q == 3 ? kFar : -kFar);
  }
  dest.AddVertex(farEntry.x, farEntry.y);
  for (int k = rest; k < n; k++) AddPerspective(dest, src[k].x, src[k].y, src[k].z, options);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Fog

namespace {

// Adds the fog of every volume the ray to camera-space point (x, y, z) passes through.
void AccumulateFog(const nxFogVolume* volume, float x, float y, float z, nxDrawFog& entry) {
  entry = nxDrawFog{0, 0, 0, 0};
  for (; volume; volume = volume->next) {
    const nxPlane3& in = volume->entryPlane;
    const nxPlane3& out = volume->exitPlane;
    // The ray from the eye to the point meets a plane at the fraction -d / (a * x + b * y + c * z)
    // of its length, and z times that is the depth of the crossing. For the plane (0, 0, 1, -5)
    // and a point at z 10 the fraction is 1/2 and the depth 5. Without an entry plane the fog
    // begins at the eye, at depth 0.
    const float zIn = volume->useEntryPlane ? z * (-in.d / (in.a * x + in.b * y + in.c * z)) : 0;
    const float zOut = z * (-out.d / (out.a * x + out.b * y + out.c * z));
    // A density of 0.02 over a depth of 64 gives index 128, an intensity of about 0.39. The table
    // is read directly below, so BuildFogTable has to have run; FillFog and FillFogFX see to that.
    const float index = volume->fog->density * 100 * std::fabs(zOut - zIn);
    // Past the table (or no crossing at all: a plane parallel to the ray) adds no fog.
    if (!(index >= -0.5f && index < kFogTableSize - 0.5f)) continue;
    const float f = fogTable[lroundf(index)];
    const float i0 = entry.intensity;
    if (i0 == 0) {
      entry = nxDrawFog{volume->fog->red, volume->fog->green, volume->fog->blue, f};
    } else {
      // What gets through both volumes is (1 - i0) * (1 - f), and this is the rest: 0.5 and 0.5
      // make 0.75, so the sum stays within 1.
      const float ir = i0 + f - i0 * f;
      entry.r = (f * volume->fog->red + i0 * entry.r + i0 * f * entry.r) / ir;
      entry.g = (f * volume->fog->green + i0 * entry.g + i0 * f * entry.g) / ir;
      entry.b = (f * volume->fog->blue + i0 * entry.b + i0 * f * entry.b) / ir;
      entry.intensity = ir;
    }
  }
}

}  // namespace

void FillFog(nxRenderView* view, nxDrawRecord& record) {
  const nxFogVolume* const fog = view->GetFirstFog();
  const int n = record.numVertices;
  if (!fog || n <= 2) {
    record.useFog = false;
    return;
  }
  record.useFog = true;
  BuildFogTable();
  const nxDrawPlane& p = record.plane;
  const float inv = record.invAspect;
  float invZdx, invZdy, invZ0;
  // A plane passing this close to the eye is seen edge on and its equation gives no usable depth,
  // so every vertex takes the record's single z.
  if (std::fabs(p.d) < 0.01f) {
    invZdx = invZdy = 0;
    invZ0 = 1 / record.z;
  } else {
    // Putting x = cx * z * inv and y = cy * z * inv into the plane equation makes 1 / z linear in
    // the screen position. The plane (0, 0, 1, -10) gives slopes of 0 and invZ0 0.1, a depth of 10
    // everywhere. The record's plane, invAspect, z and vertices must therefore be set before this
    // call.
    invZdx = -p.a * inv / p.d;
    invZdy = -p.b * inv / p.d;
    invZ0 = -p.c / p.d;
  }
  const nxEngineOptions& options = view->GetOptions();
  for (int i = 0; i < n; i++) {
    const float cx = record.vertices[i].sx - options.FrameShiftX;
    const float cy = record.vertices[i].sy - options.FrameShiftY;
    const float z = 1 / (invZdx * cx + invZdy * cy + invZ0);
    AccumulateFog(fog, cx * z * inv, cy * z * inv, z, record.fog[i]);
  }
}

void FillFogFX(nxRenderView* view, nxDrawRecordFX& record) {
  const nxFogVolume* const fog = view->GetFirstFog();
  const int n = record.numVertices;
  if (!fog || n <= 2) {
    record.useFog = false;
    return;
  }
  record.useFog = true;
  BuildFogTable();
  const float inv = record.invAspect;
  const nxEngineOptions& options = view->GetOptions();
  for (int i = 0; i < n; i++) {
    const nxDrawVertexFX& v = record.vertices[i];
    const float cx = v.sx - options.FrameShiftX;
    const float cy = v.sy - options.FrameShiftY;
    // Depth comes from each vertex rather than from a plane, so InterpolateFX has to have filled
    // in invZ before.
    const float z = 1 / v.invZ;
    AccumulateFog(fog, cx * z * inv, cy * z * inv, z, record.fog[i]);
  }
}

// ---------------------------------------------------------------------------------------------
// FX interpolation

namespace {

int RoundY(float y) { return static_cast<int>(lroundf(y)); }

// Attribute at fraction f from s to e; equal ends give their value exactly.
float Lerp(float s, float e, float f) { return s == e ? s : s + f * (e - s); }

}  // namespace

void InterpolateFX(nxDrawRecordFX& record, const nxVec2* screen, int n, const nxVec2* reference,
                   bool colors) {
  // The first three vertices bring in the attributes of the reference triangle and are overwritten
  // with screen positions just below, so they are copied out first.
  nxDrawVertexFX ref[3];
  for (int k = 0; k < 3; k++) {
    ref[k] = record.vertices[k];
    ref[k].sx = reference[k].x;
    ref[k].sy = reference[k].y;
  }
  for (int i = 0; i < n; i++) {
    record.vertices[i].sx = screen[i].x;
    record.vertices[i].sy = screen[i].y;
  }
  // An unclipped triangle already has its attributes in the right places. This returns before the
  // zeroing further down, so unused uv and colour values stay as the caller set them.
  if (n == 3 && screen[0].x == reference[0].x && screen[0].y == reference[0].y &&
      screen[1].x == reference[1].x && screen[1].y == reference[1].y &&
      screen[2].x == reference[2].x && screen[2].y == reference[2].y)
    return;

  // t is a corner with the smallest sy, l the corner before it and r the one after it. Only the
  // edge walk at the end uses them.
  int t;
  if (ref[1].sy > ref[0].sy) t = ref[0].sy < ref[2].sy ? 0 : 2;
  else t = ref[1].sy < ref[2].sy ? 1 : 2;
  const int l = t == 0 ? 2 : t - 1;
  const int r = t == 2 ? 0 : t + 1;
  const bool textured = record.texture != nullptr;
  // Twice the signed screen area of the reference triangle.
  const float area = (ref[1].sx - ref[0].sx) * (ref[2].sy - ref[0].sy) -
                     (ref[2].sx - ref[0].sx) * (ref[1].sy - ref[0].sy);

  for (int i = 0; i < n; i++) {
    nxDrawVertexFX& out = record.vertices[i];
    const float x = out.sx, y = out.sy;
    // A vertex of the reference triangle keeps its attributes.
    int same = -1;
    for (int k = 0; k < 3; k++)
      if (x == ref[k].sx && y == ref[k].sy) same = k;
    if (same >= 0) {
      out = ref[same];
      if (!textured) out.u = out.v = 0;
      if (!colors) out.r = out.g = out.b = 0;
      continue;
    }
    // wa, wb and wc are the weights of the three corners and add up to 1. For corners (0, 0), (4,
    // 0), (0, 4) the area is 16, and the point (1, 1) gets wb and wc 0.25 and wa 0.5. Points
    // outside are extrapolated: (4, 4) gets 1, 1 and -1, which serves a fourth corner beyond the
    // first three.
    if (std::fabs(area) > 1e-6f) {
      // The attributes are affine in screen space over the reference triangle's plane.
      const float wb =
          ((x - ref[0].sx) * (ref[2].sy - ref[0].sy) - (ref[2].sx - ref[0].sx) * (y - ref[0].sy)) /
          area;
      const float wc =
          ((ref[1].sx - ref[0].sx) * (y - ref[0].sy) - (x - ref[0].sx) * (ref[1].sy - ref[0].sy)) /
          area;
      const float wa = 1 - wb - wc;
      auto affine = [&](float nxDrawVertexFX::*field) {
        return wa * ref[0].*field + wb * ref[1].*field + wc * ref[2].*field;
      };
      out.invZ = affine(&nxDrawVertexFX::invZ);
      out.u = textured ? affine(&nxDrawVertexFX::u) : 0;
      out.v = textured ? affine(&nxDrawVertexFX::v) : 0;
      out.r = colors ? affine(&nxDrawVertexFX::r) : 0;
      out.g = colors ? affine(&nxDrawVertexFX::g) : 0;
      out.b = colors ? affine(&nxDrawVertexFX::b) : 0;
      continue;
    }
    // A reference triangle without area: walk its edges by rows.
    const int row = RoundY(y);
    // Two chains start at t, one towards l and one towards r. When the row lies beyond the end of
    // one chain's first edge, that chain moves on to the edge after it.
    int aStart = t, aEnd = l, bStart = t, bEnd = r;
    if (RoundY(ref[l].sy) < row) {
      aStart = l;
      aEnd = l == 0 ? 2 : l - 1;
    } else if (RoundY(ref[r].sy) < row) {
      bStart = r;
      bEnd = r == 2 ? 0 : r + 1;
    }
    // Fraction of the way from s to e, measured by y, or by x when both ends round to the same
    // row. An edge without length gives 0, the value at s, instead of dividing by 0.
    auto along = [&](const nxDrawVertexFX& s, const nxDrawVertexFX& e) {
      float num, den;
      if (RoundY(s.sy) == RoundY(e.sy)) {
        num = x - s.sx;
        den = e.sx - s.sx;
      } else {
        num = y - s.sy;
        den = e.sy - s.sy;
      }
      return den != 0 ? num / den : 0.0f;
    };
    const nxDrawVertexFX& sA = ref[aStart];
    const nxDrawVertexFX& eA = ref[aEnd];
    const nxDrawVertexFX& sB = ref[bStart];
    const nxDrawVertexFX& eB = ref[bEnd];
    const float fA = along(sA, eA), fB = along(sB, eB);
    const float xA = sA.sx + fA * (eA.sx - sA.sx);
    const float xB = sB.sx + fB * (eB.sx - sB.sx);
    // Where both chains meet at one x there is nothing to cross, and the value of the first chain
    // is taken.
    const float across = xB != xA ? (x - xA) / (xB - xA) : 0.0f;
    auto attribute = [&](float nxDrawVertexFX::*field) {
      return Lerp(Lerp(sA.*field, eA.*field, fA), Lerp(sB.*field, eB.*field, fB), across);
    };
    out.invZ = attribute(&nxDrawVertexFX::invZ);
    out.u = textured ? attribute(&nxDrawVertexFX::u) : 0;
    out.v = textured ? attribute(&nxDrawVertexFX::v) : 0;
    out.r = colors ? attribute(&nxDrawVertexFX::r) : 0;
    out.g = colors ? attribute(&nxDrawVertexFX::g) : 0;
    out.b = colors ? attribute(&nxDrawVertexFX::b) : 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Records

void DrawFilled(nxPolygon2D& screen, nxRenderView* view, nxPolygon3D* polygon, nxPolyPlane* plane,
                bool zTest) {
  nxDriver3D* const g3d = view->GetDriver3D();
  const int n = screen.GetNumVertices();
  if (!g3d || n <= 0) return;
  if (n > kDrawMaxVertices) {
    TooManyVertices(polygon, n);
    return;
  }
  g3d->SetRenderState(kRenderZbufferTest, zTest ? 1 : 0);
  g3d->SetRenderState(kRenderPolygonMode, 1);

  const nxVec2* const verts = screen.GetVertices();
  if (polygon->GetTextureType() == kTextureTypeGouraud || polygon->CheckFlags(kPolyFlatcol)) {
    // Lighting, uv and the reference corners are read from the base polygon, while the texture,
    // flat colour and flags come from the polygon itself. The dirty flag is the base's too, so
    // fragments of one base recompute its colours once between them.
    nxPolygon3D* const base = polygon->GetBasePolygon() ? polygon->GetBasePolygon() : polygon;
    nxGouraudShaded* const gouraud = base->GetGouraudInfo();
    if (base->IsDirty()) {
      // The dynamic colours are the static ones with every dynamic light's patch added; a
      // polygon without colour arrays has nothing to recompute.
      if (gouraud && gouraud->GetColors() && gouraud->GetStaticColors()) {
        nxLightPatch* patch = base->GetLightPatches();
        if (!patch)
          base->UpdateVertexLighting(nullptr, nxVec3(0, 0, 0), true, true, view->GetOptions());
        // first is true for one patch only, the start of the sum. Without patches the call above
        // still runs once with no light, so that the colours of lights now gone do not stay
        // behind.
        for (bool first = true; patch; patch = patch->nextPoly, first = false) {
          const nxDynLight* const light = patch->GetLight();
          base->UpdateVertexLighting(patch->GetLight(),
                                     nxVec3(light->GetRed(), light->GetGreen(), light->GetBlue()),
                                     true, first, view->GetOptions());
        }
      }
      // Also done without colour arrays, so the test is not repeated for each draw, and before the
      // returns below, which do not undo it.
      base->MakeClean();
    }
    if (base->GetNumVertices() < 3 || !base->GetParent() || !base->GetParent()->GetCameraVertices())
      return;
    // Projected afresh from the base, because clipping may have removed these corners from the
    // screen outline while the attributes are known only there.
    nxVec2 reference[3];
    for (int k = 0; k < 3; k++) {
      const nxVec3& v = base->Vcam(k);
      // The reference triangle must project: a fragment whose base reaches behind the viewer
      // cannot be interpolated from it.
      if (v.z < kNearLimit) return;
      reference[k] = Project(v, view->GetOptions());
    }
    nxDrawRecordFX& rec = view->GetScratch().fx;
    rec.numVertices = n;
    // A null texture also selects the polygon's flat colour below and makes InterpolateFX set u
    // and v to 0 for the vertices it computes.
    rec.texture = polygon->CheckFlags(kPolyFlatcol) ? nullptr : polygon->GetTextureHandle();
    rec.invAspect = view->GetOptions().InvFieldOfView;
    for (int k = 0; k < 3; k++) {
      nxDrawVertexFX& v = rec.vertices[k];
      v.invZ = 1 / base->Vcam(k).z;
      v.u = v.v = 0;
      v.r = v.g = v.b = 0;
    }
    if (rec.texture) {
      if (gouraud && gouraud->GetUVCoords() && gouraud->GetNumVertices() >= 3)
        for (int k = 0; k < 3; k++) {
          rec.vertices[k].u = gouraud->GetUVCoords()[k].x;
          rec.vertices[k].v = gouraud->GetUVCoords()[k].y;
        }
      rec.texture->GetMeanColor(&rec.flatR, &rec.flatG, &rec.flatB);
    } else {
      rec.flatR = polygon->GetFlatColor().x;
      rec.flatG = polygon->GetFlatColor().y;
      rec.flatB = polygon->GetFlatColor().z;
    }
    // Decides both whether colours are interpolated and whether the driver is told to shade with
    // them, so the two have to agree.
    const bool colors = gouraud && gouraud->GetColors() && gouraud->GetNumVertices() >= 3;
    if (colors)
      for (int k = 0; k < 3; k++) {
        rec.vertices[k].r = gouraud->GetColors()[k].x;
        rec.vertices[k].g = gouraud->GetColors()[k].y;
        rec.vertices[k].b = gouraud->GetColors()[k].z;
      }
    InterpolateFX(rec, verts, n, reference, colors);
    g3d->StartPolygonFX(rec.texture, colors ? kFxGouraud : 0);
    FillFogFX(view, rec);
    g3d->DrawPolygonFX(&rec);
    g3d->FinishPolygonFX();
    return;
  }

  nxDrawRecord& rec = view->GetScratch().regular;
  rec.numVertices = n;
  rec.texture = polygon->GetTextureHandle();
  rec.invAspect = view->GetOptions().InvFieldOfView;
  const bool mirror = view->IsMirrored();
  for (int i = 0; i < n; i++) {
    // A mirrored view turns the winding round, so its corners are stored back to front: of four,
    // corner 0 goes to slot 3.
    nxDrawVertex& v = rec.vertices[mirror ? n - 1 - i : i];
    v.sx = verts[i].x;
    v.sy = verts[i].y;
  }
  rec.alpha = polygon->GetAlpha();
  rec.mipmap = polygon->CheckFlags(kPolyMipmap);
  // The depth FillFog falls back on when the plane passes almost through the eye.
  rec.z = polygon->GetNumVertices() > 0 ? polygon->Vcam(0).z : 0;
  nxLightmapShaded* const info = polygon->GetLightmapInfo();
  for (int k = 0; k < 4; k++)
    rec.polyTexture[k] = info ? info->GetPolyTexture(k)->GetInterface() : nullptr;
  // The record keeps pointers into plane, not copies, so plane has to stay alive and unchanged
  // until DrawPolygon returns.
  rec.cameraToTextureMatrix = &plane->GetCameraToTextureMatrix();
  rec.cameraToTextureVector = &plane->GetCameraToTextureVector();
  const nxPlane3& cp = plane->CameraPlane();
  rec.plane = nxDrawPlane{cp.a, cp.b, cp.c, cp.d};
  FillFog(view, rec);
  if (g3d->DrawPolygon(&rec) < 0) {
    const nxPolygonSet* const set = polygon->GetParent();
    nxEnginePrintf(kMsgStdout, "Drawing polygon '%s/%s' failed!\n",
                   NameOf(set ? set->GetName() : nullptr), NameOf(polygon->GetName()));
  }
}

void DrawFog(nxPolygon2D& screen, nxDriver3D* g3d, nxPolygon3D* polygon, nxPolyPlane* plane,
             bool mirror, uint32_t id, int fogType, const nxEngineOptions& options,
             nxFogRecord& rec) {
  const int n = screen.GetNumVertices();
  if (!g3d || n <= 0) return;
  if (n > kDrawMaxVertices) {
    TooManyVertices(polygon, n);
    return;
  }
  // The caller's record may still hold an earlier polygon; clearing it means that fields not set
  // here reach the driver as zero.
  std::memset(&rec, 0, sizeof(rec));
  rec.numVertices = n;
  const nxVec2* const verts = screen.GetVertices();
  for (int i = 0; i < n; i++) {
    nxDrawVertex& v = rec.vertices[mirror ? n - 1 - i : i];
    v.sx = verts[i].x;
    v.sy = verts[i].y;
  }
  rec.invAspect = options.InvFieldOfView;
  const nxPlane3& cp = plane->CameraPlane();
  rec.plane = nxDrawPlane{cp.a, cp.b, cp.c, cp.d};
  g3d->SetRenderState(kRenderZbufferTest, 1);
  g3d->SetRenderState(kRenderPolygonMode, 1);
  g3d->DrawFogPolygon(id, &rec, fogType);
}

void Draw(nxPolygon2D& screen, nxDriver2D* g2d, int color, const nxEngineOptions& options) {
  const int n = screen.GetNumVertices();
  if (!g2d || n <= 0) return;
  const nxVec2* const v = screen.GetVertices();
  const int height = options.FrameHeight;
  // Screen rows count upwards in the outline and downwards for the 2D driver: with a height of
  // 480, y 0 becomes row 479 and y 479 becomes row 0.
  auto row = [height](float y) { return static_cast<float>(height - (lroundf(y) + 1)); };
  for (int i = 0; i < n; i++) {
    // The first line drawn is the closing one, from the last corner to corner 0.
    const nxVec2& p = v[i == 0 ? n - 1 : i - 1];
    const nxVec2& c = v[i];
    g2d->DrawLine(static_cast<float>(lroundf(p.x)), row(p.y), static_cast<float>(lroundf(c.x)),
                  row(c.y), color);
  }
}

// ---------------------------------------------------------------------------------------------
// Stack

nxPolygon2DStack::nxPolygon2DStack(int cap)
    : entries(new Entry[cap > 0 ? cap : 0]), capacity(cap > 0 ? cap : 0) {}

nxPolygon2DStack::~nxPolygon2DStack() = default;

bool nxPolygon2DStack::Push(nxPolygon3D* polygon, nxPolygon2D* screen) {
  // The capacity is fixed at construction, with a negative one taken as 0. A full stack refuses
  // the entry and keeps what it has.
  if (count >= capacity) return false;
  entries[count++] = Entry{polygon, screen};
  return true;
}

// Gives back the newest entry first. On an empty stack both arguments are left unchanged.
bool nxPolygon2DStack::Pop(nxPolygon3D*& polygon, nxPolygon2D*& screen) {
  if (count == 0) return false;
  count--;
  polygon = entries[count].polygon;
  screen = entries[count].screen;
  return true;
}

// Succeeds only for a clipper that is an upright rectangle. The box is written before the shape is
// checked, so it means nothing after a false return.
bool InnerClipBox(nxClipper* const clipper, nxBox2D& box) {
  if (!clipper || clipper->GetNumVertices() != 4) return false;
  box.MakeEmpty();
  nxVec2 corner[4];
  for (int i = 0; i < 4; i++) {
    corner[i] = clipper->GetVertex(i);
    box.minx = std::min(box.minx, corner[i].x);
    box.miny = std::min(box.miny, corner[i].y);
    box.maxx = std::max(box.maxx, corner[i].x);
    box.maxy = std::max(box.maxy, corner[i].y);
  }
  // Every corner a corner of the box, each edge along an axis.
  for (int i = 0; i < 4; i++) {
    const nxVec2 &p = corner[i], &q = corner[(i + 1) % 4];
    // A diamond is turned down here: in a box from 0 to 10 its corner (5, 0) has an x that is
    // neither limit.
    if ((p.x != box.minx && p.x != box.maxx) || (p.y != box.miny && p.y != box.maxy)) return false;
    if (p.x != q.x && p.y != q.y) return false;
  }
  return !box.IsEmpty();
}

bool ClipFrontTriangle(const nxVec2* screen, const int a, const int b, const int c,
                       const bool mirror, nxClipper* clipper, nxVec2 corners[3], nxVec2* clipped,
                       int order[3], int& count, const nxBox2D* const inside) {
  const nxVec2 &sa = screen[a], &sb = screen[b], &sc = screen[c];
  const float area = DoubleArea2D(sa.x, sa.y, sb.x, sb.y, sc.x, sc.y);
  // Written with a negation so that an area of 0 or NaN is rejected along with triangles facing
  // away.
  if (mirror ? !(area > 0) : !(area < 0)) return false;
  // Swapping a and c when mirrored gives the corners the same winding in both cases. order tells
  // the caller which vertex each corner came from, so attributes can follow.
  order[0] = mirror ? c : a;
  order[1] = b;
  order[2] = mirror ? a : c;
  for (int k = 0; k < 3; k++) corners[k] = screen[order[k]];
  count = 3;
  // Most triangles of a mesh lie well inside the view: the clipper would give them back as they
  // are.
  const auto within = [inside](const nxVec2& p) {
    // Strict comparisons: a corner exactly on the border still goes through the clipper. inside
    // must be the clipper's exact rectangle, since a larger box would skip needed cuts and a
    // smaller one would reject visible triangles.
    return p.x > inside->minx && p.x < inside->maxx && p.y > inside->miny && p.y < inside->maxy;
  };
  // Wholly beyond one side of the view, there is nothing to clip.
  if (inside && ((sa.x > inside->maxx && sb.x > inside->maxx && sc.x > inside->maxx) ||
                 (sa.x < inside->minx && sb.x < inside->minx && sc.x < inside->minx) ||
                 (sa.y > inside->maxy && sb.y > inside->maxy && sc.y > inside->maxy) ||
                 (sa.y < inside->miny && sb.y < inside->miny && sc.y < inside->miny)))
    return false;
  if (clipper && !(inside && within(sa) && within(sb) && within(sc))) {
    if (!clipper->Clip(corners, clipped, 3, count)) return false;
  } else {
    for (int k = 0; k < 3; k++) clipped[k] = corners[k];
  }
  // A clipped outline has to be a polygon still and fit into a driver record.
  return count >= 3 && count <= kDrawMaxVertices;
}
