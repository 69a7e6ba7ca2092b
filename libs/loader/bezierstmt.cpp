// BEZIER statements of things and thing templates.
#include "loader/loadcontext.h"
#include "loader/bezierstmt.h"

#include <cstdint>

#include "engine/curve.h"
#include "engine/globals.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "loader/polystmt.h"
#include "loader/polysetstmt.h"
#include "loader/stmtreader.h"
#include "util/nameobject.h"

namespace {

// TEXNR has the same id in both tables, while TEXTURE and VERTICES have different ones, so an id
// must be looked up in the table its reader was given.
enum { kTexNr = 1, kSetTexture = 7, kSetVertices = 8, kTmTexture = 4, kTmVertices = 5 };
const nxTokenEntry kBezierTable[] = {
    {kTexNr, "TEXNR"}, {kSetTexture, "TEXTURE"}, {kSetVertices, "VERTICES"}, {0, nullptr}};
const nxTokenEntry kBezierTemplateTable[] = {
    {kTexNr, "TEXNR"}, {kTmTexture, "TEXTURE"}, {kTmVertices, "VERTICES"}, {0, nullptr}};

// The nine indices of a VERTICES list; false (after the message) for any other count.
bool ScanNineIndices(nxLoadContext& load, const nxStatement& s, int32_t* indices) {
  // The list goes into a local buffer first, so the caller's array is written only when exactly
  // nine indices were read.
  int32_t all[kLoaderMaxPolygonVertices];
  int32_t count = 0;
  if (ScanParams(s.data, "%D", all, kLoaderMaxPolygonVertices, &count) != 1 || count != 9)
    return load.Fail("Wrong number of vertices to bezier!\n");
  for (int i = 0; i < 9; i++) indices[i] = all[i];
  return true;
}

// Indices count from 0, so "vertex 12 of 12" is one past the end. A null name is printed as an
// empty string.
void ReportBadIndex(nxLoadContext& load, const char* name, int index, int count) {
  load.Error("Bezier '%s' names control vertex %d of %d!\n", name ? name : "", index, count);
}

}  // namespace

// Sets up the curve with its defaults, then lets the statements override them in the order they
// appear. The curve is returned even when a statement in it was bad, so callers learn of errors
// from load and not from a null result.
nxBezier* ParseBezierStatement(nxLoadContext& load, const char* name, nxWorld* /*world*/,
                               char* data, nxTextureList* textures, nxTextureHandle* defaultTexture,
                               float textureLength, nxThing* thing) {
  nxBezier* const curve = new nxBezier();
  nxNameObject::AddName(curve, name ? name : "");
  curve->SetTexture(defaultTexture);
  // The thing is attached before the statements are read because the VERTICES indices refer to its
  // control vertices.
  if (thing) curve->SetParentThing(thing);
  nxTextureSpec texture(textureLength);
  nxStatementReader reader(load, data, kBezierTable,
                           "Token '%s' not found while parsing a bezier!\n");
  nxStatement s;
  while (reader.Next(s)) {
    // A statement that fails this check is skipped, and reading goes on with the next one.
    if (!load.NeedData(s)) continue;
    const char* const keyword = LoaderKeyword(kBezierTable, s.id);
    switch (s.id) {
    case kTexNr: curve->SetTexture(LoaderFindTexture(load, textures, s, keyword)); break;
    // The patch's texture coordinates come with its control vertices.
    case kSetTexture: ParseTextureBody(load, s.data, texture, false); break;
    case kSetVertices: {
      int32_t indices[9];
      if (!ScanNineIndices(load, s, indices)) break;
      // A wrong count leaves the nine points alone, but a single bad index does not stop the rest:
      // if only the fifth is out of range, point 4 is reported and the other eight are set.
      for (int k = 0; k < 9; k++)
        if (!curve->SetControlPoint(k, indices[k]))
          ReportBadIndex(load, name, indices[k], thing ? thing->GetNumCurveVertices() : 0);
      break;
    }
    }
  }
  return curve;
}

// Works like ParseBezierStatement, except that the indices are stored as given, without a range
// check. CheckTemplateCurves has to be run on the finished template to find those its control
// vertices lack.
nxBezierTemplate* ParseBezierTemplate(nxLoadContext& load, const char* name, char* data,
                                      nxTextureList* textures, nxTextureHandle* defaultTexture,
                                      float textureLength, nxThingTemplate* thingTemplate) {
  nxBezierTemplate* const curve = new nxBezierTemplate();
  nxNameObject::AddName(curve, name ? name : "");
  curve->SetParent(thingTemplate);
  curve->SetTexture(defaultTexture);
  nxTextureSpec texture(textureLength);
  nxStatementReader reader(load, data, kBezierTemplateTable,
                           "Token '%s' not found while parsing a bezier template!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    const char* const keyword = LoaderKeyword(kBezierTemplateTable, s.id);
    switch (s.id) {
    case kTexNr: curve->SetTexture(LoaderFindTexture(load, textures, s, keyword)); break;
    case kTmTexture: ParseTextureBody(load, s.data, texture, true); break;
    case kTmVertices: {
      int32_t indices[9];
      if (!ScanNineIndices(load, s, indices)) break;
      for (int k = 0; k < 9; k++) curve->SetVertex(k, indices[k]);
      break;
    }
    }
  }
  return curve;
}

bool CheckTemplateCurves(nxLoadContext& load, const nxThingTemplate* thingTemplate,
                         const char* name) {
  bool good = true;
  const int n = thingTemplate->GetNumCurveVertices();
  // There is no early return, so one pass reports each bad index of each curve. With n = 9,
  // indices 0 to 8 pass while -1 and 9 are both reported; with n = 0 no index passes.
  for (int i = 0; i < thingTemplate->GetNumCurves(); i++) {
    const nxCurveTemplate* const curve = thingTemplate->GetCurve(i);
    for (int k = 0; k < curve->NumVertices(); k++) {
      const int j = curve->GetVertex(k);
      if (j >= 0 && j < n) continue;
      // The name is looked up only for a bad index and may be null, hence the fallback to an empty
      // string below.
      const char* const curveName = nxNameObject::GetName(curve);
      load.Error("Bezier '%s' of thing template '%s' names control vertex %d of %d!\n",
                 curveName ? curveName : "", name ? name : "", j, n);
      good = false;
    }
  }
  return good;
}
