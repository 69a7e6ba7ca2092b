// POLYGON in a sector: vertices, texture, texture space, shading, flags and portal.
#include <cmath>

#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polyset.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/polystmt.h"
#include "loader/portalstmt.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// Makes a polygon and applies most of its statements while reading them. The texture space and the
// warp are instead collected in two specs and applied after the loop, because the space may depend
// on vertices that come later in the text. ParseTextureBody only fills its spec, and
// ApplyTextureSpace then picks one of the competing forms. The polygon is returned even after
// errors, and adding it to its set is left to the caller.
enum {
  kTexNr = 1,
  kLighting = 2,
  kMipmap = 3,
  kPortal = 4,
  kWarp = 5,
  kLightX = 6,
  kTexture = 7,
  kVertices = 8,
  kAlpha = 9,
  kFog = 10,
  kUV = 11,
  kUVA = 12,
  kColors = 13,
  kFlatCol = 14,
  kCosFact = 15,
  kGouraud = 16,
  kClip = 17
};
// UVA stands before UV, as FIRST_LEN does before FIRST in the texture tables; keep a longer
// keyword ahead of the one it begins with.
const nxTokenEntry kPolygonTable[] = {
    {kTexNr, "TEXNR"},     {kLighting, "LIGHTING"}, {kMipmap, "MIPMAP"},
    {kPortal, "PORTAL"},   {kWarp, "WARP"},         {kLightX, "LIGHTX"},
    {kTexture, "TEXTURE"}, {kVertices, "VERTICES"}, {kUVA, "UVA"},
    {kUV, "UV"},           {kColors, "COLORS"},     {kFlatCol, "FLATCOL"},
    {kAlpha, "ALPHA"},     {kFog, "FOG"},           {kCosFact, "COSFACT"},
    {kGouraud, "GOURAUD"}, {kClip, "CLIP"},         {0, nullptr}};

// The statements that need no data.
bool TakesNoData(int id) { return id == kGouraud || id == kClip; }

enum {
  kTxOrig = 1,
  kTxFirst = 2,
  kTxFirstLen = 3,
  kTxSecond = 4,
  kTxSecondLen = 5,
  kTxLen = 6,
  kTxMatrix = 7,
  kTxV = 8,
  kTxPlane = 10,
  kTxUVShift = 13
};
const nxTokenEntry kTextureTable[] = {{kTxOrig, "ORIG"},     {kTxFirstLen, "FIRST_LEN"},
                                      {kTxFirst, "FIRST"},   {kTxSecondLen, "SECOND_LEN"},
                                      {kTxSecond, "SECOND"}, {kTxLen, "LEN"},
                                      {kTxMatrix, "MATRIX"}, {kTxPlane, "PLANE"},
                                      {kTxV, "V"},           {kTxUVShift, "UV_SHIFT"},
                                      {0, nullptr}};
// A template polygon's texture body has no PLANE.
const nxTokenEntry kTemplateTextureTable[] = {
    {kTxOrig, "ORIG"},        {kTxFirstLen, "FIRST_LEN"},
    {kTxFirst, "FIRST"},      {kTxSecondLen, "SECOND_LEN"},
    {kTxSecond, "SECOND"},    {kTxLen, "LEN"},
    {kTxMatrix, "MATRIX"},    {kTxV, "V"},
    {kTxUVShift, "UV_SHIFT"}, {0, nullptr}};

// A false return means that the load has already reported the error, so callers add no message of
// their own.
bool ScanVector(nxLoadContext& load, const nxStatement& s, const char* keyword, nxVec3& v) {
  return load.CheckScan(ScanParams(s.data, "%f,%f,%f", &v.x, &v.y, &v.z), 3, keyword, s.data);
}

bool ScanFloat(nxLoadContext& load, const nxStatement& s, const char* keyword, float& f) {
  return load.CheckScan(ScanParams(s.data, "%f", &f), 1, keyword, s.data);
}

}  // namespace

// The indices array must have room for kLoaderMaxPolygonVertices entries, the limit given to the
// scan. Callers use count only after a true return.
bool ParseVertexList(nxLoadContext& load, const char* data, const char* polygonName,
                     int32_t* indices, int32_t& count) {
  if (ScanParams(data, "%D", indices, kLoaderMaxPolygonVertices, &count) == 1) return true;
  return load.Fail("More than %d vertices in polygon '%s'!\n", kLoaderMaxPolygonVertices,
                   polygonName ? polygonName : "");
}

// Moves the origin of a texture space so that coordinates grow by (u, shiftV). With a point p
// mapped to m * (p - v), taking the inverse of m times the shift from v adds exactly the shift.
// With m the identity, v = (5,0,0) and a shift of 1,2, the result is (4,-2,0). The matrix must
// have an inverse.
nxVec3 ShiftTextureVector(const nxMat3& m, const nxVec3& v, float u, float shiftV) {
  return v - m.GetInverse() * nxVec3(u, shiftV, 0);
}

// Nothing is applied to a polygon here, so the same code serves polygons and templates. Statements
// that compete, such as LEN and MATRIX, are settled by the lengths and flags left in the spec.
void ParseTextureBody(nxLoadContext& load, char* data, nxTextureSpec& t, bool forTemplate) {
  nxStatementReader reader(load, data, forTemplate ? kTemplateTextureTable : kTextureTable,
                           forTemplate ? "Token '%s' not found while parsing a polygon template!\n"
                                       : "Token '%s' not found while parsing a polygon!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    // The full table serves templates too, because both tables use the same ids for the same
    // keywords.
    const char* const keyword = LoaderKeyword(kTextureTable, s.id);
    switch (s.id) {
    case kTxOrig:
      // Set whether or not the numbers can be read: naming an axis statement is what selects the
      // axis form.
      t.axisForm = true;
      ScanVector(load, s, keyword, t.orig);
      break;
    case kTxFirst:
      t.axisForm = true;
      ScanVector(load, s, keyword, t.first);
      break;
    case kTxFirstLen:
      t.axisForm = true;
      ScanFloat(load, s, keyword, t.firstLen);
      break;
    case kTxSecond:
      // Adds the second axis to the axis form but does not select that form by itself.
      t.secondAxis = true;
      ScanVector(load, s, keyword, t.second);
      break;
    case kTxSecondLen:
      t.secondAxis = true;
      ScanFloat(load, s, keyword, t.secondLen);
      break;
    case kTxLen:
      ScanFloat(load, s, keyword, t.len);
      // Kept as a second copy for the case that a PLANE clears len and its plane is then not
      // found.
      t.lenWithoutPlane = t.len;
      break;
    case kTxMatrix:
      ParseMatrix(load, s.data, t.matrix);
      // A zero length lets the matrix form win. The later statement decides: LEN then MATRIX ends
      // with 0, MATRIX then LEN with the given length.
      t.len = t.lenWithoutPlane = 0;
      break;
    case kTxV:
      ScanVector(load, s, keyword, t.v);
      t.len = t.lenWithoutPlane = 0;
      break;
    case kTxPlane:
      load.CheckScan(ScanParams(s.data, "%s", t.plane, sizeof(t.plane)), 1, keyword, s.data);
      // Only len is cleared, so LEN(2) followed by PLANE leaves len 0 but lenWithoutPlane 2.
      t.len = 0;
      break;
    case kTxUVShift:
      // Assigned from the scan, so the shift is applied only when both numbers of the last
      // UV_SHIFT were read.
      t.uvShift =
          load.CheckScan(ScanParams(s.data, "%f,%f", &t.shiftU, &t.shiftV), 2, keyword, s.data);
      break;
    }
  }
}

namespace {

// The forms are tried in a fixed order: two axes, one axis, a shared plane, a length along the
// first edge, and last the matrix with its vector. Vertices must already be in the polygon, since
// the length form reads the first two.
void ApplyTextureSpace(nxLoadContext& load, nxPolygon3D* polygon, const nxTextureSpec& t,
                       nxWorld* world) {
  // The plane is looked up only when no axis form overrides it, so an unused PLANE name is not
  // reported as missing.
  nxPolyPlane* const shared = t.plane[0] && !t.axisForm
                                  ? LoaderFindPlane(load, world, t.plane, polygon->GetName())
                                  : nullptr;
  // With a plane named but not found, the length from before the PLANE statement counts again:
  // LEN(2) and a missing plane give a texture of length 2, not the matrix form.
  const float len = t.plane[0] && !shared ? t.lenWithoutPlane : t.len;
  if (t.axisForm && t.secondAxis) {
    polygon->SetTextureSpaceAxes(t.orig.x, t.orig.y, t.orig.z, t.first.x, t.first.y, t.first.z,
                                 t.firstLen, t.second.x, t.second.y, t.second.z, t.secondLen);
  } else if (t.axisForm) {
    polygon->SetTextureSpaceXYZ(t.orig.x, t.orig.y, t.orig.z, t.first.x, t.first.y, t.first.z,
                                t.firstLen);
  } else if (shared) {
    polygon->SetPolyPlane(shared);
  } else if (len != 0) {
    // One vertex gives no direction for the axis. After the error the matrix form is used, so that
    // a load that goes on still has a texture space set.
    if (polygon->GetNumVertices() < 2) {
      const char* const name = polygon->GetName();
      load.Fail("Polygon '%s' needs two vertices for the axis of its texture!\n", name ? name : "");
      polygon->SetTextureSpace(t.matrix, t.v);
    } else {
      polygon->SetTextureSpaceVectors(polygon->Vwor(0), polygon->Vwor(1), len);
    }
  } else {
    polygon->SetTextureSpace(t.matrix, t.v);
  }
  // Has to come last: the shift is worked out from the space that one of the branches above has
  // just set, whichever form it came from.
  if (t.uvShift && polygon->GetPlane()) {
    nxMat3 m;
    nxVec3 v;
    polygon->GetPlane()->GetTextureSpace(m, v);
    v = ShiftTextureVector(m, v, t.shiftU, t.shiftV);
    polygon->SetTextureSpace(m, v);
  }
}

// Gouraud shading sized for the vertices read so far.
nxGouraudShaded* SwitchToGouraud(nxPolygon3D* polygon) {
  // The type is switched before the shading data is asked for. The vertex count is taken at this
  // moment, so UV, UVA, COLORS and GOURAUD rely on VERTICES having come earlier in the polygon.
  polygon->SetTextureType(kTextureTypeGouraud);
  nxGouraudShaded* const gouraud = polygon->GetGouraudInfo();
  if (gouraud) gouraud->Setup(polygon->GetNumVertices());
  return gouraud;
}

// A float list of exactly n values for the keyword.
bool ScanValues(nxLoadContext& load, const nxStatement& s, const char* keyword, float* values,
                int n) {
  // More room than the largest n in use, 9, so that a list slightly too long is counted and
  // refused: 8 numbers for UV give count 8 instead of 6. The caller's values are written only
  // after this check.
  float list[16];
  int32_t count = 0;
  if (ScanParams(s.data, "%F", list, 16, &count) != 1 || count != n)
    return load.Fail("%s expects %d values!\n", keyword, n);
  for (int i = 0; i < n; i++) values[i] = list[i];
  return true;
}

}  // namespace

// Without a world the name counts as not found. The cast relies on the world's planes list holding
// nxPolyPlane objects only.
nxPolyPlane* LoaderFindPlane(nxLoadContext& load, nxWorld* world, const char* name,
                             const char* polygonName) {
  nxPolyPlane* const plane =
      world ? static_cast<nxPolyPlane*>(world->planes.FindByName(name)) : nullptr;
  if (!plane)
    load.Fail("Couldn't find plane named '%s' for polygon '%s'!\n", name,
              polygonName ? polygonName : "");
  return plane;
}

nxPolygon3D* ParsePolygonStatement(nxLoadContext& load, const char* name, nxWorld* world,
                                   char* data, nxTextureList* textures,
                                   nxTextureHandle* defaultTexture, float textureLength,
                                   nxSector* sector, nxPolygonSet* parent) {
  nxPolygon3D* const polygon = new nxPolygon3D(defaultTexture);
  nxNameObject::AddName(polygon, name);
  polygon->SetSector(sector);
  polygon->SetParent(parent);

  // Starts from the holder's default length; the TEXTURE statements change this one spec, so
  // several of them add up.
  nxTextureSpec texture(textureLength);
  nxWarpSpec warp;

  nxStatementReader reader(load, data, kPolygonTable,
                           "Token '%s' not found while parsing a polygon!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!TakesNoData(s.id) && !load.NeedData(s)) continue;
    const char* const keyword = LoaderKeyword(kPolygonTable, s.id);
    switch (s.id) {
    case kTexNr: {
      char textureName[256];
      if (!load.CheckScan(ScanParams(s.data, "%s", textureName, sizeof(textureName)), 1, keyword,
                          s.data))
        break;
      // An unknown name sets the texture to null, whereas data that cannot be read leaves the
      // default given at construction.
      nxTextureHandle* const handle = textures ? textures->FindByName(textureName) : nullptr;
      if (!handle) load.Fail("Couldn't find texture named '%s'!\n", textureName);
      polygon->SetTexture(handle);
      break;
    }
    case kLighting:
    case kMipmap: {
      int32_t on = 0;
      if (!load.CheckScan(ScanParams(s.data, "%b", &on), 1, keyword, s.data)) break;
      const int flag = s.id == kLighting ? kPolyLighting : kPolyMipmap;
      // The first argument selects the bit and the second gives its value, so "no" clears this
      // flag and leaves the other one alone.
      polygon->SetFlags(flag, on ? flag : 0);
      break;
    }
    case kPortal: {
      char target[256];
      if (!load.CheckScan(ScanParams(s.data, "%s", target, sizeof(target)), 1, keyword, s.data))
        break;
      LoaderSetPortal(load, polygon, target);
      break;
    }
    case kWarp:
      // PORTAL has to come before WARP: without a portal the body is passed over unread and
      // without a message.
      if (polygon->GetPortal()) ParseWarpBody(load, s.data, warp, false);
      break;
    case kLightX:
      // No light animations exist yet, so the lookup finds none: no animation, no message.
      break;
    case kTexture: ParseTextureBody(load, s.data, texture, false); break;
    case kVertices: {
      int32_t indices[kLoaderMaxPolygonVertices];
      int32_t count = 0;
      // A list that is refused adds none of its indices, so the polygon keeps the vertices it had.
      if (!ParseVertexList(load, s.data, name, indices, count)) break;
      for (int i = 0; i < count; i++) polygon->AddVertex(indices[i]);
      break;
    }
    case kUVA:
    case kUV: {
      const bool angles = s.id == kUVA;
      float values[9];
      // Both forms cover three vertices: UV with three pairs, UVA with three groups of angle,
      // radius and offset.
      if (!ScanValues(load, s, keyword, values, angles ? 9 : 6)) break;
      nxGouraudShaded* const gouraud = SwitchToGouraud(polygon);
      if (!gouraud) break;
      for (int i = 0; i < 3; i++) {
        if (!angles) {
          gouraud->SetUV(i, values[2 * i], values[2 * i + 1]);
          continue;
        }
        // Angles are in degrees and the offset is added to both coordinates. An angle of 90 with
        // radius 0.5 and offset 0.5 gives u = 0.5 and v = 1.
        const double a = double(values[3 * i]) * 2.0 * M_PI / 360.0;
        const float radius = values[3 * i + 1], offset = values[3 * i + 2];
        gouraud->SetUV(i, offset + radius * float(cos(a)), offset + radius * float(sin(a)));
      }
      break;
    }
    case kColors: {
      float values[9];
      // Nine numbers are three colors of three components, for vertices 0 to 2.
      if (!ScanValues(load, s, keyword, values, 9)) break;
      nxGouraudShaded* const gouraud = SwitchToGouraud(polygon);
      if (!gouraud) break;
      for (int i = 0; i < 3; i++)
        gouraud->SetColor(i, values[3 * i], values[3 * i + 1], values[3 * i + 2]);
      break;
    }
    case kFlatCol: {
      nxVec3 c;
      if (ScanVector(load, s, keyword, c)) polygon->SetFlatColor(c);
      break;
    }
    case kAlpha: {
      int32_t alpha = 0;
      if (load.CheckScan(ScanParams(s.data, "%d", &alpha), 1, keyword, s.data))
        LoaderSetPortalAlpha(polygon, alpha);
      break;
    }
    // Recognized, so that it is not reported as an unknown token, but it changes nothing in the
    // polygon.
    case kFog: break;
    case kCosFact: {
      float f = 0;
      if (ScanFloat(load, s, keyword, f)) polygon->SetCosinusFactor(f);
      break;
    }
    case kGouraud:
      if (nxGouraudShaded* const gouraud = SwitchToGouraud(polygon)) gouraud->SetGouraud(true);
      break;
    case kClip: LoaderSetPortalClip(polygon); break;
    }
  }

  // After the loop, so that TEXTURE may stand before VERTICES in the text and still find the first
  // two vertices.
  ApplyTextureSpace(load, polygon, texture, world);
  LoaderApplyWarp(polygon, warp);
  return polygon;
}
