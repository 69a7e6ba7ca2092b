/*
 * Implements the parts a model is built from: polygons as lists of indices into the owning model's
 * vertices, lights, and actions as parallel lists of frame names and delays. Names given through
 * the SetName methods must pass one shared test, and a refused name leaves the old one in place.
 * Polygons hold no coordinates, so Corner needs a non-null model and an index in range; Check
 * tests both before it measures any shape.
 */
#include "roomsmith/model/editorparts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/sprite.h"
#include "roomsmith/model/editormodel.h"
#include "system/system.h"
#include "util/nameobject.h"

bool nxEditorNameWritable(const char* name) {
  if (!name || strlen(name) > size_t(kEditorNameMax)) return false;
  // The unsigned cast keeps bytes above 127 from turning negative where char is signed, which
  // would reject them as control characters.
  for (const char* p = name; *p; p++)
    if (*p == '\'' || *p == '(' || *p == ')' || static_cast<unsigned char>(*p) < 32) return false;
  return true;
}

std::string nxEditorFitName(const std::string& name) { return name.substr(0, kEditorNameMax); }

// ---- nxEditorPolygon ----

nxEditorPolygon::nxEditorPolygon(nxEditorModel* owner) : model(owner) {
  char text[64];
  snprintf(text, sizeof(text), "_p%d", owner ? owner->PolygonCount() + 1 : 1);
  name = nxEditorFitName(std::string(owner ? owner->GetName() : "") + text);
  hasName = true;
  AttachName();
}

// The nxObject base starts fresh instead of being copied, so AttachName gives the copy a name
// object of its own.
nxEditorPolygon::nxEditorPolygon(const nxEditorPolygon& source)
    : nxObject(),
      selected(source.selected),
      model(source.model),
      color(source.color),
      mirror(source.mirror),
      alpha(source.alpha),
      indices(source.indices) {
  name = nxEditorFitName(std::string(source.GetName() ? source.GetName() : "") + "_cp1");
  hasName = true;
  AttachName();
}

std::string nxEditorPolygon::PortalTarget() const {
  const size_t first = portal.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  // The length runs from the first to the last non-blank: "  s1 " has them at 2 and 3, so two
  // characters are taken.
  return portal.substr(first, portal.find_last_not_of(' ') - first + 1);
}

void nxEditorPolygon::AttachName() {
  // The old name object goes first, so renaming doesn't pile up several and clearing leaves none.
  if (nxObject* const old = GetObj(nxNameObject::Type())) ObjRemove(old);
  if (hasName) nxNameObject::AddName(this, name.c_str());
}

bool nxEditorPolygon::SetName(const char* text) {
  if (text && !nxEditorNameWritable(text)) return false;
  hasName = text != nullptr;
  name = text ? text : "";
  AttachName();
  return true;
}

nxEditorVertex& nxEditorPolygon::Corner(int k) const { return model->GetVertex(indices[k]); }

void nxEditorPolygon::RemoveIndex(int k) {
  if (k >= 0 && k < IndexCount()) indices.erase(indices.begin() + k);
}

void nxEditorPolygon::Reverse() { std::reverse(indices.begin(), indices.end()); }

bool nxEditorPolygon::RemoveVertexIndex(int removed) {
  for (int& index : indices) {
    // Indices already passed stay renumbered: removing 3 from {5, 3, 0} returns false with {4, 3,
    // 0} left, so the polygon is no longer usable.
    if (index == removed) return false;
    if (index > removed) index--;
  }
  return true;
}

namespace {

// The indices rotated to start at the first position of the smallest one.
std::vector<int> Canonical(const std::vector<int>& indices) {
  std::vector<int> out(indices);
  // {3, 1, 2} and {2, 3, 1} both become {1, 2, 3}, while the reversed {3, 2, 1} becomes {1, 3, 2}
  // and stays different.
  if (!out.empty()) std::rotate(out.begin(), std::min_element(out.begin(), out.end()), out.end());
  return out;
}

// s(t) of the convexity test: a square root that keeps the sign.
float SignedRoot(float t) { return t > 0 ? sqrtf(t) : -sqrtf(-t); }

}  // namespace

bool nxEditorPolygon::SameAs(const nxEditorPolygon& other) const {
  return indices.size() == other.indices.size() && Canonical(indices) == Canonical(other.indices);
}

int nxEditorPolygon::Check() const {
  const int n = IndexCount();
  if (n < 3) return 1;
  if (n > 16) return 2;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if (indices[i] == indices[j]) return 3;
  // This and the range test below must come before the first Corner call, which follows the model
  // pointer and indexes its vertices.
  if (!model) return 4;
  // A polygon that names a vertex the model lacks has no shape to test.
  for (const int index : indices)
    if (index < 0 || index >= model->VertexCount()) return 3;

  const nxVec3 a = Corner(0).Position();
  nxVec3 e1 = Corner(1).Position() - a;
  nxVec3 e2 = Corner(2).Position() - a;
  for (int k = 3; k < n; k++) {
    const nxVec3 e = Corner(k).Position() - a;
    // The triple product of three edges from corner 0 is zero when they share a plane. With edges
    // (1,0,0), (0,1,0) and (1,1,0.01) it is 0.01, beyond the tolerance, so the result is 5.
    // Triangles skip this loop.
    const float det = e1 * (e2 % e);
    if (det > 0.001f || det < -0.001f) return 5;
    e1 = e2;
    e2 = e;
  }

  for (int k = 0; k < n; k++) {
    const nxVec3 v = Corner(k).Position();
    const nxVec3 p = Corner((k + n - 1) % n).Position();
    const nxVec3 q = Corner((k + 1) % n).Position();
    const nxVec3 normal = (p - v) % (q - v);
    const nxVec3 s = v + normal;
    const nxVec3 w(SignedRoot(s.x), SignedRoot(s.y), SignedRoot(s.z));
    const nxVec3 m = (v - q) % (v - w);
    const float base = m * v;
    // Corners v and q both lie in the plane with normal m, so their computed distance is only
    // rounding error; it serves as the tolerance for the other corners.
    const float band = std::max(fabsf(m * v - base), fabsf(m * q - base));
    bool above = false, below = false;
    for (int j = 0; j < n; j++) {
      if (j == k || j == (k + 1) % n) continue;
      const float value = m * Corner(j).Position() - base;
      if (value > band) above = true;
      else if (value < -band) below = true;
    }
    // Corners on one side only are accepted whichever side it is, so the winding direction doesn't
    // matter.
    if (above && below) return 6;
  }
  return 0;
}

const char* nxEditorPolygon::CheckMessage(int code) {
  switch (code) {
  case 1: return "Polygon has less than three vertices";
  case 2: return "Polygon has too many vertices";
  case 3: return "Polygon contains multiple\ninstances of same vertex";
  case 4: return "Orphan polygon (no parent model)";
  case 5: return "Polygon vertices are not co-planar";
  case 6: return "Polygon is not convex";
  }
  // Code 0 and unlisted codes end here, so callers must be ready for null.
  return nullptr;
}

// ---- nxEditorLight ----

nxEditorLight::nxEditorLight(nxEditorModel* owner) : model(owner) {}

nxEditorLight* nxEditorLight::Copy() const {
  nxEditorLight* const copy = new nxEditorLight(model);
  copy->unused1 = unused1;
  copy->r = r;
  copy->g = g;
  copy->b = b;
  copy->x = x;
  copy->y = y;
  copy->z = z;
  copy->radius = radius;
  copy->unused2 = unused2;
  copy->dynamic = dynamic;
  char text[32];
  // The time is cut to 32 bits, so the name has at most nine characters and needs no fitting.
  snprintf(text, sizeof(text), "p%lX", static_cast<unsigned long>(uint32_t(SystemGetTime())));
  copy->name = text;
  return copy;
}

bool nxEditorLight::SetName(const char* text) {
  if (text && !nxEditorNameWritable(text)) return false;
  name = text ? text : "";
  return true;
}

// ---- nxEditorAction ----

nxEditorAction::nxEditorAction(const nxSpriteAction& source) {
  name = source.GetName() ? source.GetName() : "";
  for (int i = 0; i < source.GetNumFrames(); i++) {
    const nxSpriteFrame* const frame = source.GetFrame(i);
    // A step without a named frame is kept with an empty name, so step numbers and delays still
    // match the source.
    AddStep(frame && frame->GetName() ? frame->GetName() : "", source.GetDelay(i));
  }
}

bool nxEditorAction::SetName(const char* text) {
  if (text && !nxEditorNameWritable(text)) return false;
  name = text ? text : "";
  return true;
}

void nxEditorAction::AddStep(const char* frame, int delay) {
  frames.push_back(frame ? frame : "");
  delays.push_back(delay);
}

bool nxEditorAction::SetStepFrame(int i, const char* frame) {
  if (i < 0 || i >= StepCount()) return false;
  frames[i] = frame ? frame : "";
  return true;
}

void nxEditorAction::RemoveFrame(const char* frame) {
  // The copy matters because the argument may come from GetStepFrame and point into the very list
  // that is erased from below.
  const std::string gone = frame ? frame : "";
  // Walking backwards means an erase shifts only steps already checked, so neighbouring matches
  // are not skipped.
  for (int i = StepCount() - 1; i >= 0; i--)
    if (frames[i] == gone) {
      frames.erase(frames.begin() + i);
      delays.erase(delays.begin() + i);
    }
}

bool nxEditorAction::SameAs(const nxEditorAction& other) const {
  return name == other.name && frames == other.frames && delays == other.delays;
}
