/*
 * Holds and edits one model of the editor: frames of vertices, polygons that name vertices by
 * index, lights, actions and references to engine objects. The methods here keep the vertex lists
 * of all frames equally long, so that one index means the same vertex in each, and they put a new
 * frame back whenever the last one goes, since most vertex access runs through the current frame.
 * Selection flags on vertices and polygons are merged by Marked, and TransformSelection takes the
 * marked vertices through the transform pending in the view. A move then carries texture spaces
 * and, when the whole model moves, its contents along. Draw shows that same transform before it is
 * applied.
 */
#include "roomsmith/model/editormodel.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/textrans.h"
#include "engine/thing.h"
#include "roomsmith/model/modelview.h"
#include "util/helpers.h"

namespace {

// Default names count per kind for the whole run.
int nameCounters[4] = {0, 0, 0, 0};

}  // namespace

// The first SelectFrame call finds no frames and so creates "f0", which gives the vertex methods a
// current frame from the start. Sectors and sprites share the "s%d" format but count separately,
// so a sector and a sprite can both be called "s0". A kind outside the four gets "m0" and touches
// no counter.
nxEditorModel::nxEditorModel(int modelKind, const char* file) : kind(modelKind) {
  SelectFrame(0, nullptr);
  static const char* const kFormats[4] = {"o%d", "s%d", "t%d", "s%d"};
  char text[32];
  if (kind >= kRoom && kind <= kSprite)
    snprintf(text, sizeof(text), kFormats[kind - 1], nameCounters[kind - 1]++);
  else snprintf(text, sizeof(text), "m0");
  name = text;
  SetFileName(file);
}

// Each list is emptied from its end through DeleteEngineRef, so an object has left its list before
// it is destroyed. Sectors go first, then things, then sprite templates.
nxEditorModel::~nxEditorModel() {
  for (std::vector<EngineRef>* list : {&sectors, &things, &spriteTemplates})
    while (!list->empty()) DeleteEngineRef(*list, static_cast<int>(list->size()) - 1);
}

// A text that nxEditorNameWritable refuses leaves the old name in place. Null skips that check and
// empties the name.
bool nxEditorModel::SetName(const char* text) {
  if (text && !nxEditorNameWritable(text)) return false;
  name = text ? text : "";
  return true;
}

// The flag keeps "no file name" (null) apart from an empty one, which the string alone could not
// tell.
void nxEditorModel::SetFileName(const char* text) {
  hasFileName = text != nullptr;
  fileName = text ? text : "";
}

// ---- Frames ----

bool nxEditorModel::SelectFrame(int index, const char* frameName) {
  // An index equal to the frame count is allowed and appends a frame; anything beyond that would
  // leave a gap. Models other than sprites have frame 0 only.
  if (index < 0 || (kind != kSprite && index != 0) || index > FrameCount()) return false;
  const int old = currentFrame;
  currentFrame = index;
  if (index == FrameCount()) {
    std::unique_ptr<nxEditorFrame> frame(new nxEditorFrame);
    char text[32];
    snprintf(text, sizeof(text), "f%d", index);
    frame->name = frameName ? frameName : text;
    // The new frame starts with the vertices of the frame being left, so that its list is as long
    // as the others and the polygons' indices hold in it too. The very first frame has nothing to
    // copy.
    if (old >= 0 && old < FrameCount()) frame->vertices = frames[old]->vertices;
    frames.push_back(std::move(frame));
  } else if (frameName) {
    frames[index]->name = frameName;
  }
  // Selection flags are stored in each frame's own vertices, so they are copied across to make the
  // selection appear unchanged after the switch.
  if (old >= 0 && old < FrameCount() && old != index) {
    std::vector<nxEditorVertex>& from = frames[old]->vertices;
    std::vector<nxEditorVertex>& to = frames[index]->vertices;
    for (size_t i = 0; i < from.size() && i < to.size(); i++) to[i].selected = from[i].selected;
  }
  return true;
}

void nxEditorModel::DeleteFrame(int index) {
  if (index < 0 || index >= FrameCount()) return;
  // Actions refer to frames by name, so they must let go of this one while its name can still be
  // read.
  for (int i = ActionCount() - 1; i >= 0; i--) actions[i]->RemoveFrame(frames[index]->name.c_str());
  frames.erase(frames.begin() + index);
  if (currentFrame >= FrameCount()) currentFrame = FrameCount() - 1;
  if (frames.empty()) {
    currentFrame = -1;
    SelectFrame(0, nullptr);
    // The last frame took the vertices with it: no polygon may name them any more.
    polygons.clear();
  }
}

bool nxEditorModel::SetFrameName(int index, const char* text) {
  if (index < 0 || index >= FrameCount()) return false;
  frames[index]->name = text ? text : "";
  return true;
}

// ---- Vertices ----

bool nxEditorModel::AddVertex(const nxEditorVertex& vertex, int* index) {
  std::vector<nxEditorVertex>& current = frames[currentFrame]->vertices;
  // The match is exact and looks at the current frame alone. A duplicate adds nothing: the caller
  // gets false and the index of the vertex already there, which it can use just like a new one.
  for (int i = static_cast<int>(current.size()) - 1; i >= 0; i--)
    if (current[i].x == vertex.x && current[i].y == vertex.y && current[i].z == vertex.z) {
      if (index) *index = i;
      return false;
    }
  if (index) *index = static_cast<int>(current.size());
  // The vertex goes into every frame at the same position, which keeps the lists equally long; a
  // sprite's other frames can move it later.
  for (int f = FrameCount() - 1; f >= 0; f--) frames[f]->vertices.push_back(vertex);
  return true;
}

bool nxEditorModel::DeleteVertex(int index) {
  if (index < 0 || index >= VertexCount()) return false;
  // The vertex leaves every frame, not just the current one, or the same index would mean
  // different vertices from frame to frame.
  for (int f = FrameCount() - 1; f >= 0; f--)
    frames[f]->vertices.erase(frames[f]->vertices.begin() + index);
  // Each polygon drops the index from its corners, and one that reports false is removed. Going
  // backwards keeps an erased polygon from shifting those still to be visited.
  for (int p = PolygonCount() - 1; p >= 0; p--)
    if (!polygons[p]->RemoveVertexIndex(index)) polygons.erase(polygons.begin() + p);
  return true;
}

// A negative frame means the current one. Neither index is checked here, so callers stay below
// VertexCount, which does check the frame and gives 0 for one that does not exist.
nxEditorVertex& nxEditorModel::GetVertex(int index, int frame) {
  return frames[frame < 0 ? currentFrame : frame]->vertices[index];
}

const nxEditorVertex& nxEditorModel::GetVertex(int index, int frame) const {
  return frames[frame < 0 ? currentFrame : frame]->vertices[index];
}

int nxEditorModel::VertexCount(int frame) const {
  const int f = frame < 0 ? currentFrame : frame;
  return f >= 0 && f < FrameCount() ? static_cast<int>(frames[f]->vertices.size()) : 0;
}

// ---- Polygons, lights, actions ----

bool nxEditorModel::AddPolygon(nxEditorPolygon* polygon, int* index) {
  // The model takes the polygon over in either case: a duplicate is deleted on the spot. After the
  // call the caller must therefore go on with the index, not with its pointer.
  for (int i = PolygonCount() - 1; i >= 0; i--)
    if (polygons[i]->SameAs(*polygon)) {
      if (index) *index = i;
      delete polygon;
      return false;
    }
  if (index) *index = PolygonCount();
  polygon->model = this;
  polygons.emplace_back(polygon);
  return true;
}

bool nxEditorModel::DeletePolygon(int index) {
  if (index < 0 || index >= PolygonCount()) return false;
  polygons.erase(polygons.begin() + index);
  return true;
}

bool nxEditorModel::AddLight(nxEditorLight* light, int* index) {
  // As with polygons, a light that matches one already here in every compared field is deleted and
  // the index of the existing one is returned.
  for (int i = LightCount() - 1; i >= 0; i--) {
    const nxEditorLight& l = *lights[i];
    if (l.model == light->model && l.x == light->x && l.y == light->y && l.z == light->z &&
        l.r == light->r && l.g == light->g && l.b == light->b && l.radius == light->radius) {
      if (index) *index = i;
      delete light;
      return false;
    }
  }
  if (index) *index = LightCount();
  light->model = this;
  lights.emplace_back(light);
  return true;
}

bool nxEditorModel::DeleteLight(int index) {
  if (index < 0 || index >= LightCount()) return false;
  lights.erase(lights.begin() + index);
  return true;
}

bool nxEditorModel::AddAction(nxEditorAction* action, int* index) {
  // Ownership passes here too: an action equal to an existing one is deleted, and index then names
  // the existing one.
  for (int i = ActionCount() - 1; i >= 0; i--)
    if (actions[i]->SameAs(*action)) {
      if (index) *index = i;
      delete action;
      return false;
    }
  if (index) *index = ActionCount();
  actions.emplace_back(action);
  return true;
}

bool nxEditorModel::DeleteAction(int index) {
  if (index < 0 || index >= ActionCount()) return false;
  actions.erase(actions.begin() + index);
  return true;
}

// ---- Engine objects ----

void nxEditorModel::DeleteEngineRef(std::vector<EngineRef>& list, int index) {
  // Out of the list before it goes.
  const std::unique_ptr<nxObject> owned = std::move(list[index].owned);
  // The local owner destroys the object on return, after the entry is gone. For a borrowed object
  // the owner is null and only the entry disappears.
  list.erase(list.begin() + index);
}

bool nxEditorModel::AddEngineRef(std::vector<EngineRef>& list, EngineRef ref, int* index) {
  if (index) *index = static_cast<int>(list.size());
  list.push_back(std::move(ref));
  return true;
}

bool nxEditorModel::AddThing(std::unique_ptr<nxThing> thing, int* index) {
  // The raw pointer is read before the move, which leaves the unique_ptr empty.
  nxThing* const object = thing.get();
  return AddEngineRef(things, {object, std::move(thing)}, index);
}

// A thing added by plain pointer is only borrowed: the entry has no owner, so the model never
// deletes it and the caller must keep it alive while the entry stands.
bool nxEditorModel::AddThing(nxThing* thing, int* index) {
  return AddEngineRef(things, {thing, nullptr}, index);
}

bool nxEditorModel::DeleteThing(int index) {
  if (index < 0 || index >= ThingCount()) return false;
  DeleteEngineRef(things, index);
  return true;
}

nxThing* nxEditorModel::GetThing(int index) const {
  // The cast down from the common base is valid because only the two AddThing forms fill this
  // list. The sector and sprite template getters rely on the same rule.
  return index >= 0 && index < ThingCount() ? static_cast<nxThing*>(things[index].object) : nullptr;
}

bool nxEditorModel::AddSector(std::unique_ptr<nxSector> sector, int* index) {
  nxSector* const object = sector.get();
  return AddEngineRef(sectors, {object, std::move(sector)}, index);
}

bool nxEditorModel::AddSector(nxSector* sector, int* index) {
  return AddEngineRef(sectors, {sector, nullptr}, index);
}

bool nxEditorModel::DeleteSector(int index) {
  if (index < 0 || index >= SectorCount()) return false;
  DeleteEngineRef(sectors, index);
  return true;
}

nxSector* nxEditorModel::GetSector(int index) const {
  return index >= 0 && index < SectorCount() ? static_cast<nxSector*>(sectors[index].object)
                                             : nullptr;
}

// Tells apart the entries of the two AddSector forms. TransformContents moves things only in
// sectors that the model owns.
bool nxEditorModel::OwnsSector(int index) const {
  return index >= 0 && index < SectorCount() && sectors[index].owned != nullptr;
}

bool nxEditorModel::AddSpriteTemplate(std::unique_ptr<nxSpriteTemplate> spriteTemplate,
                                      int* index) {
  nxSpriteTemplate* const object = spriteTemplate.get();
  return AddEngineRef(spriteTemplates, {object, std::move(spriteTemplate)}, index);
}

bool nxEditorModel::AddSpriteTemplate(nxSpriteTemplate* spriteTemplate, int* index) {
  return AddEngineRef(spriteTemplates, {spriteTemplate, nullptr}, index);
}

nxSpriteTemplate* nxEditorModel::GetSpriteTemplate(int index) const {
  return index >= 0 && index < SpriteTemplateCount()
             ? static_cast<nxSpriteTemplate*>(spriteTemplates[index].object)
             : nullptr;
}

// ---- Editing many elements ----

namespace {

enum Effect { kNone, kSelect, kDeselect, kInvert };

// Two command codes lead to each effect. A code that is not listed, such as one meant for
// polygons, gives kNone, and Apply then leaves every flag as it was.
Effect VertexEffect(uint32_t command) {
  switch (command) {
  case 0x80000022:
  case 0x80000029: return kSelect;
  case 0x80000023:
  case 0x8000002a: return kDeselect;
  case 0x80000024:
  case 0x8000002b: return kInvert;
  }
  return kNone;
}

Effect PolygonEffect(uint32_t command) {
  switch (command) {
  case 0x80000025:
  case 0x8000002c: return kSelect;
  case 0x80000026:
  case 0x8000002d: return kDeselect;
  case 0x80000027:
  case 0x8000002e: return kInvert;
  }
  return kNone;
}

void Apply(Effect effect, uint8_t& flag) {
  if (effect == kSelect) flag = 1;
  else if (effect == kDeselect) flag = 0;
  else if (effect == kInvert) flag = !flag;
}

}  // namespace

// Only the current frame's flags change; SelectFrame hands them on when another frame is chosen.
void nxEditorModel::SelectVertices(uint32_t command) {
  const Effect effect = VertexEffect(command);
  for (int i = VertexCount() - 1; i >= 0; i--) Apply(effect, GetVertex(i).selected);
}

void nxEditorModel::SelectPolygons(uint32_t command) {
  const Effect effect = PolygonEffect(command);
  for (int i = PolygonCount() - 1; i >= 0; i--) Apply(effect, polygons[i]->selected);
}

void nxEditorModel::DeleteSelectedVertices() {
  // Deleting shifts the later vertices down by one, so the loop runs backwards and the indices
  // still to be tested stay right.
  for (int i = VertexCount() - 1; i >= 0; i--)
    if (GetVertex(i).selected) DeleteVertex(i);
}

void nxEditorModel::DeleteSelectedPolygons() {
  for (int i = PolygonCount() - 1; i >= 0; i--)
    if (polygons[i]->selected) DeletePolygon(i);
}

bool nxEditorModel::HasSelection() const {
  for (int i = 0; i < VertexCount(); i++)
    if (GetVertex(i).selected) return true;
  for (const auto& polygon : polygons)
    if (polygon->selected) return true;
  return false;
}

// One flag for each vertex of the current frame, set when the vertex is selected itself or is a
// corner of a selected polygon. With vertex 3 selected and a selected polygon on 0, 1 and 2, all
// four are marked. Corner indices outside the vertex list are passed over.
std::vector<uint8_t> nxEditorModel::Marked() const {
  const int n = VertexCount();
  std::vector<uint8_t> marked(n, 0);
  for (int i = 0; i < n; i++) marked[i] = GetVertex(i).selected ? 1 : 0;
  for (const auto& polygon : polygons)
    if (polygon->selected)
      for (int k = 0; k < polygon->IndexCount(); k++) {
        const int index = polygon->Index(k);
        if (index >= 0 && index < n) marked[index] = 1;
      }
  return marked;
}

// A model without vertices answers false, so an empty selection never counts as the whole model.
bool nxEditorModel::MarksEverything() const {
  const std::vector<uint8_t> marked = Marked();
  return !marked.empty() &&
         std::all_of(marked.begin(), marked.end(), [](const uint8_t m) { return m != 0; });
}

namespace {

// The statement with the placement vector of its MOVE (or a new MOVE when it has none) taken
// through the transform; statements that place nothing come back unchanged.
std::string MovedPlacement(const std::string& statement, const nxModelView* view) {
  const size_t first = statement.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return statement;
  const char* const head = statement.c_str() + first;
  // Only the start of the statement is compared, without regard to case, to find the three kinds
  // that have a placement.
  const bool places = StrNCaseCmp(head, "THING", 5) == 0 || StrNCaseCmp(head, "SIXFACE", 7) == 0 ||
                      StrNCaseCmp(head, "SPRITE", 6) == 0;
  if (!places) return statement;
  // The search runs on an upper-case copy of the same length, so positions found in it also fit
  // the original, whose own spelling is kept.
  std::string upper = statement;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const size_t move = upper.find("MOVE");
  nxVec3 origin(0, 0, 0);
  size_t from = std::string::npos, to = std::string::npos;
  if (move != std::string::npos) {
    // The vector follows "V (" after the MOVE; a MATRIX before it keeps the orientation.
    for (size_t v = upper.find('V', move + 4); v != std::string::npos; v = upper.find('V', v + 1)) {
      const size_t open = upper.find_first_not_of(" \t\r\n", v + 1);
      // A V that is not followed by an opening parenthesis is part of some other word, so the
      // search goes on to the next one.
      if (open == std::string::npos || upper[open] != '(') continue;
      const size_t close = upper.find(')', open);
      float x = 0, y = 0, z = 0;
      if (close == std::string::npos ||
          std::sscanf(statement.c_str() + open + 1, " %f , %f , %f", &x, &y, &z) != 3)
        return statement;
      origin = nxVec3(x, y, z);
      from = open + 1;
      to = close;
      break;
    }
    // A MOVE whose vector cannot be found leaves the statement untouched; adding a second MOVE
    // would place it twice.
    if (from == std::string::npos) return statement;
  }
  // Without a MOVE the origin is still zero here, so the result is where the transform takes the
  // point (0,0,0).
  const nxVec3 moved = view->TransformPoint(origin);
  char numbers[3][64];
  FormatNumber(numbers[0], sizeof(numbers[0]), moved.x);
  FormatNumber(numbers[1], sizeof(numbers[1]), moved.y);
  FormatNumber(numbers[2], sizeof(numbers[2]), moved.z);
  const std::string vector = std::string(numbers[0]) + "," + numbers[1] + "," + numbers[2];
  std::string result = statement;
  // Only the numbers between the parentheses are exchanged. With a shift of 10 along x, "MOVE (V
  // (1,2,3))" ends up holding 11, 2 and 3, and everything around them stays as written.
  if (from != std::string::npos) return result.replace(from, to - from, vector);
  // Placed at the origin without a MOVE: the statement gains one before its last parenthesis.
  const size_t last = result.rfind(')');
  if (last == std::string::npos) return statement;
  // For a result of 1, 2, 3, "THING a (B)" becomes "THING a (B MOVE (V (1,2,3)))".
  return result.insert(last, " MOVE (V (" + vector + "))");
}

}  // namespace

void nxEditorModel::TransformContents(const nxModelView* view) {
  for (const auto& light : lights) {
    const nxVec3 p = view->TransformPoint(nxVec3(light->x, light->y, light->z));
    light->x = p.x;
    light->y = p.y;
    light->z = p.z;
  }
  for (int i = 0; i < SectorCount(); i++) {
    nxSector* const sector = GetSector(i);
    // Things in a borrowed sector belong to whoever owns that sector and are not moved.
    if (!sector || !OwnsSector(i)) continue;
    for (nxThing* thing = sector->GetFirstThing(); thing; thing = thing->GetNextThing()) {
      const nxVec3 origin = thing->GetTransform().GetOrigin();
      // Move is given the difference between the new and the old origin, not the new position
      // itself.
      thing->Move(view->TransformPoint(origin) - origin);
    }
  }
  for (std::string& statement : kept) statement = MovedPlacement(statement, view);
}

namespace {

// The linear part of the view's pending transform, read off the images of the axes.
nxMat3 PendingLinearPart(const nxModelView* view) {
  // The image of the origin is the translation, and subtracting it leaves the linear part. For a
  // scale by 2 with a shift of 5 along x, the origin goes to (5,0,0) and (1,0,0) to (7,0,0), so
  // the first column is (2,0,0).
  const nxVec3 o = view->TransformPoint(nxVec3(0, 0, 0));
  const nxVec3 x = view->TransformPoint(nxVec3(1, 0, 0)) - o;
  const nxVec3 y = view->TransformPoint(nxVec3(0, 1, 0)) - o;
  const nxVec3 z = view->TransformPoint(nxVec3(0, 0, 1)) - o;
  return nxMat3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// A turn without scaling or mirroring, within rounding.
bool IsTurn(const nxMat3& a) {
  // A matrix times its transpose gives the identity for turns and mirrorings alike; the positive
  // determinant then rules out the mirrorings.
  const nxMat3 product = a.GetTranspose() * a;
  return a.Determinant() > 0 && product - nxMat3() < 1e-4f;
}

// The texture space the writer's TEXLEN gives a polygon without one of its own, as the reader
// lays it: from the first written corner towards the second, across the facing the written
// order gives, four units to a tile. False when the corners give no such space.
bool DefaultTextureSpace(const std::vector<nxVec3>& corners, nxMat3& m, nxVec3& v) {
  const int n = static_cast<int>(corners.size());
  if (n < 3) return false;
  // The normal is summed over all edges, so it does not depend on three particular corners being
  // out of line. For the unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) the sum is (0,0,-2): twice
  // the area in length, on the side from which the corners run clockwise.
  float nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < n; i++) {
    const nxVec3& p = corners[i == 0 ? n - 1 : i - 1];
    const nxVec3& c = corners[i];
    nx += (c.y - p.y) * (c.z + p.z);
    ny += (c.z - p.z) * (c.x + p.x);
    nz += (c.x - p.x) * (c.y + p.y);
  }
  const nxVec3 normal(nx, ny, nz);
  const nxVec3 axis = corners[1] - corners[0];
  // No space can be laid when the polygon has no area, when its first two corners coincide, or
  // when the first edge runs along the normal.
  if (normal.Norm() < 1e-6f || axis.Norm() < 1e-6f || (axis % normal).Norm() < 1e-6f) return false;
  nxTextureTrans::ComputeFromNormalVectors(corners[0], corners[1], 4, normal / normal.Norm(), m, v);
  return std::isfinite(m.Determinant());
}

}  // namespace

// Must run after the vertices have moved and while the view still holds the transform: before
// gives the old positions, the model itself the new ones.
void nxEditorModel::CarryTextureSpaces(const nxModelView* view, const std::vector<uint8_t>& marked,
                                       const std::vector<nxVec3>& before) {
  // Only sectors and things write a texture space for each polygon.
  if (kind != kSector && kind != kThing) return;
  const nxMat3 a = PendingLinearPart(view);
  const float det = a.Determinant();
  // A transform that flattens the selection leaves no plane to lay a texture on.
  if (!std::isfinite(det) || std::fabs(det) < 1e-6f) return;
  const nxMat3 inverse = a.GetInverse();
  const bool turn = IsTurn(a);
  const int n = static_cast<int>(marked.size());
  for (const auto& polygon : polygons) {
    const int corners = polygon->IndexCount();
    bool whole = corners > 0;
    for (int k = 0; whole && k < corners; k++) {
      const int index = polygon->Index(k);
      whole = index >= 0 && index < n && marked[index];
    }
    // A polygon whose corners partly stayed is reshaped, not moved: its texture stays put.
    if (!whole) continue;
    const int first = polygon->Index(0);
    // The first corner, before and after, ties the linear part to a place, so the translation need
    // not be worked out separately.
    const nxVec3 from = before[first], to = GetVertex(first).Position();
    // Nothing has moved, so the polygon keeps its space and its tie to a plane, which the steps
    // below would cut.
    if (nxMat3() - a < 1e-6f && from == to) continue;
    nxEditorTextureSpace* space = polygon->textureSpace.get();
    if (!space) {
      // The default space runs along the first edge, which a turn takes along; a scale would
      // change its tiles, so the space it gave becomes the polygon's own.
      if (turn) continue;
      std::vector<nxVec3> written(corners);
      // A thing's corners are taken last to first, the order in which they are written, because
      // the default space depends on which edge comes first and on the direction round the
      // polygon.
      for (int k = 0; k < corners; k++)
        written[k] = before[polygon->Index(kind == kThing ? corners - 1 - k : k)];
      nxMat3 m;
      nxVec3 v;
      // Corners that give no default space leave the polygon without one of its own.
      if (!DefaultTextureSpace(written, m, v)) continue;
      polygon->textureSpace.reset(new nxEditorTextureSpace{m, v, std::string()});
      space = polygon->textureSpace.get();
    }
    // A point p goes to a (p - from) + to; its texture coordinates stay those it had.
    space->matrix = space->matrix * inverse;
    // The matrix takes the inverse and the vector the transform itself, so the two cancel out.
    // Scaling by 2 about the origin halves the matrix and takes a vector of (1,0,0) to (2,0,0);
    // the point (3,0,0) goes to (6,0,0), its distance from the vector grows from 2 to 4, and half
    // of 4 is the 2 it had before.
    space->vector = a * (space->vector - from) + to;
    // The world's plane stays where it is: the polygon takes a space of its own.
    space->plane.clear();
  }
}

// Without copy the marked vertices move in place; with copy they and the selected polygons are
// duplicated, and the selection passes to the duplicates. The marks are taken once at the start,
// because the copying changes the flags they come from.
void nxEditorModel::TransformSelection(const nxModelView* view, bool copy) {
  const std::vector<uint8_t> marked = Marked();
  const int n = static_cast<int>(marked.size());
  if (!copy) {
    // The whole model moving takes along what lies in it.
    const bool everything = MarksEverything();
    // The old positions are saved before any vertex moves, since CarryTextureSpaces needs both the
    // old and the new ones.
    std::vector<nxVec3> before(n);
    for (int i = 0; i < n; i++) before[i] = GetVertex(i).Position();
    for (int i = 0; i < n; i++)
      if (marked[i]) GetVertex(i).SetPosition(view->ApplyPreview(GetVertex(i).Position()));
    CarryTextureSpaces(view, marked, before);
    if (everything) TransformContents(view);
    return;
  }
  // Gives for each old vertex the index of its copy, or its own index when it was not marked. The
  // copied polygons are led to their new corners through it.
  std::vector<int> map(n);
  for (int j = 0; j < n; j++) {
    map[j] = j;
    if (!marked[j]) continue;
    nxEditorVertex moved = GetVertex(j);
    // The original is deselected before the copy is selected, so a copy that lands exactly on its
    // original still ends up selected.
    GetVertex(j).selected = 0;
    moved.SetPosition(view->ApplyPreview(moved.Position()));
    int index = j;
    // AddVertex sets the index either to the new vertex or to one already at that spot, so copies
    // join up with existing corners instead of doubling them.
    AddVertex(moved, &index);
    map[j] = index;
    GetVertex(index).selected = 1;
  }
  // The count is fixed beforehand because AddPolygon appends to the same list, and the copies must
  // not be copied in turn.
  const int count = PolygonCount();
  for (int p = 0; p < count; p++) {
    nxEditorPolygon* const source = polygons[p].get();
    if (!source->selected) continue;
    nxEditorPolygon* const moved = new nxEditorPolygon(*source);
    source->selected = 0;
    for (int k = 0; k < moved->IndexCount(); k++) {
      int& index = moved->Index(k);
      if (index >= 0 && index < n) index = map[index];
    }
    int index = p;
    AddPolygon(moved, &index);
    // The polygon is reached through its index because AddPolygon may have deleted the copy in
    // favour of an equal one.
    polygons[index]->selected = 1;
  }
}

void nxEditorModel::SelectionBounds(nxVec3& min, nxVec3& max, bool markedOnly) const {
  const std::vector<uint8_t> marked = Marked();
  // The box starts inside out so that the first point sets both ends. When no vertex qualifies it
  // stays that way, with min above max, and callers can tell by that.
  min = nxVec3(1e10f, 1e10f, 1e10f);
  max = nxVec3(-1e10f, -1e10f, -1e10f);
  for (int i = VertexCount() - 1; i >= 0; i--) {
    if (markedOnly && !marked[i]) continue;
    const nxVec3 p = GetVertex(i).Position();
    min = nxVec3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = nxVec3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
  }
}

// Like SelectionBounds, but each point is first taken through WorldToView, so the box lies along
// the axes of the view instead of those of the world.
void nxEditorModel::ScreenBounds(const nxModelView* view, nxVec3& min, nxVec3& max,
                                 bool markedOnly) const {
  const std::vector<uint8_t> marked = Marked();
  min = nxVec3(1e10f, 1e10f, 1e10f);
  max = nxVec3(-1e10f, -1e10f, -1e10f);
  for (int i = VertexCount() - 1; i >= 0; i--) {
    if (markedOnly && !marked[i]) continue;
    const nxVec3 p = view->WorldToView(GetVertex(i).Position());
    min = nxVec3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = nxVec3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
  }
}

void nxEditorModel::Clear(bool clearVertices, bool clearPolygons, bool clearLights,
                          bool clearFrames, bool clearActions) {
  if (clearVertices) {
    // Polygons name vertices by index and cannot outlast them. The frames themselves stay, each
    // with an empty list.
    polygons.clear();
    for (auto& frame : frames) frame->vertices.clear();
  }
  if (clearPolygons) polygons.clear();
  if (clearLights) lights.clear();
  if (clearFrames) {
    frames.clear();
    // The polygons would name vertices that no longer exist.
    polygons.clear();
    // With no current frame, SelectFrame has nothing to copy and creates a fresh, empty frame 0.
    currentFrame = -1;
    SelectFrame(0, nullptr);
  }
  if (clearActions) actions.clear();
}

// Unlike Clear, this also drops the kept statements. The engine objects, the name and the file
// name stay.
void nxEditorModel::Empty() {
  polygons.clear();
  lights.clear();
  frames.clear();
  currentFrame = -1;
  SelectFrame(0, nullptr);
  actions.clear();
  kept.clear();
}

// ---- Drawing ----

namespace {

struct ScreenPoint {
  int x, y;    // where the vertex is
  int px, py;  // where the pending transform puts it
  uint8_t marked;
};

void Mark(nxModelView* view, bool cross, int x, int y, int entry) {
  if (cross) {
    view->Line(x - 1, y - 1, x + 1, y + 1, entry);
    view->Line(x + 1, y - 1, x - 1, y + 1, entry);
  } else {
    // A line from a point to itself draws the single dot.
    view->Line(x, y, x, y, entry);
  }
}

}  // namespace

void nxEditorModel::Draw(nxModelView* view, bool isCurrent, bool transforming,
                         bool showUntransformed) {
  const int n = VertexCount();
  std::vector<ScreenPoint> points(n);
  // Outside a transform nothing counts as marked, so both positions of every point are the same.
  const std::vector<uint8_t> marked = transforming ? Marked() : std::vector<uint8_t>(n, 0);
  for (int i = 0; i < n; i++) {
    const nxVec3 p = GetVertex(i).Position();
    const nxVec2 s = view->WorldToScreen(p);
    ScreenPoint& point = points[i];
    point.x = static_cast<int>(s.x);
    point.y = static_cast<int>(s.y);
    point.marked = marked[i];
    if (transforming && point.marked) {
      const nxVec2 q = view->ProjectPreview(p);
      point.px = static_cast<int>(q.x);
      point.py = static_cast<int>(q.y);
    } else {
      point.px = point.x;
      point.py = point.y;
    }
  }

  const bool previewing = isCurrent && transforming;
  // Unselected polygons are drawn first and selected ones second, so that an edge shared by both
  // shows the selection.
  for (const int pass : {0, 1})
    for (const auto& polygon : polygons) {
      if ((polygon->selected != 0) != (pass == 1)) continue;
      int entry = 5;
      if (!isCurrent) entry = 4;
      else if (polygon->selected) entry = 6;
      int colorValue = view->GetPaletteColor(entry);
      // Only unselected polygons of the current model show a colour of their own: the polygon's
      // first, then the model's, and the palette's when both are negative.
      if (isCurrent && !polygon->selected) {
        if (polygon->color >= 0) colorValue = polygon->color;
        else if (color >= 0) colorValue = color;
      }
      // Entry 13 is reused for each polygon's colour, so it has to be set before that polygon's
      // edges are drawn.
      view->SetPaletteColor(13, colorValue);
      const int corners = polygon->IndexCount();
      for (int k = 0; k < corners; k++) {
        // Adding corners - 1 before the remainder makes corner 0 follow the last one: with four
        // corners, k = 0 draws the closing edge from 3 to 0.
        const int from = polygon->Index((k + corners - 1) % corners);
        const int to = polygon->Index(k);
        // A polygon that names a missing vertex has no edge to draw there.
        if (from < 0 || from >= n || to < 0 || to >= n) continue;
        const ScreenPoint& a = points[from];
        const ScreenPoint& b = points[to];
        if (previewing) {
          if (showUntransformed) view->Line(a.x, a.y, b.x, b.y, 5);
          // An edge with even one marked end changes under the transform and is drawn in entry 12;
          // the others keep the polygon's colour.
          view->Line(a.px, a.py, b.px, b.py, a.marked || b.marked ? 12 : 13);
        } else {
          view->Line(a.x, a.y, b.x, b.y, 13);
        }
      }
    }

  const bool cross = view->VerticesAsCrosses();
  for (int i = 0; i < n; i++) {
    const int entry = !isCurrent ? 2 : GetVertex(i).selected ? 3 : 1;
    const ScreenPoint& point = points[i];
    if (previewing) {
      if (showUntransformed) Mark(view, cross, point.x, point.y, 1);
      // Crosses in the preview are all drawn in entry 1, while dots still show which vertices are
      // selected.
      Mark(view, cross, point.px, point.py, cross ? 1 : entry);
    } else {
      Mark(view, cross, point.x, point.y, entry);
    }
  }

  // Lights: a diamond with a dot in its middle, in the current model's colour for marks of
  // selected vertices, else in that of other models' marks.
  for (const auto& light : lights) {
    const nxVec2 p = view->WorldToScreen(nxVec3(light->x, light->y, light->z));
    // Converting a value that is not finite to int is undefined, so a light that projects to no
    // usable point is left out.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const int x = int(p.x), y = int(p.y), entry = isCurrent ? 3 : 2;
    view->Line(x, y - 4, x + 4, y, entry);
    view->Line(x + 4, y, x, y + 4, entry);
    view->Line(x, y + 4, x - 4, y, entry);
    view->Line(x - 4, y, x, y - 4, entry);
    view->Line(x, y, x, y, entry);
  }
}
