// The world-file writer of one model, the texture statements and the two number forms.
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/namedobjvector.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "roomsmith/model/editormodel.h"
#include "util/nameobject.h"

// Turns a model into world-file text. Write first asks UnwritableName whether everything can be
// named and indexed, then puts the header, lets the writer for the model's kind put the body, and
// closes the block. A false from the sink stops the writing at once, so a failed write may leave
// part of a model behind. Numbers take one of several forms: FormatNumber within a tolerance,
// FormatDecimal with two decimals, FormatExact with the digits needed to read back the same float.
// CollectTextures separately gathers the texture statements that the polygons or the sprite refer
// to.
void FormatNumber(char* buffer, size_t size, float value) {
  const float m = fabsf(value);
  // The tolerance grows with the size of the number, because a float has fewer correct decimals
  // the larger it is: 0.5 is held to 1e-4, 50 to 1e-2.
  const float e = m < 0.001f   ? 1e-7f
                  : m < 0.01f  ? 1e-6f
                  : m < 0.1f   ? 1e-5f
                  : m < 1.0f   ? 1e-4f
                  : m < 10.0f  ? 1e-3f
                  : m < 100.0f ? 1e-2f
                               : 1e-1f;
  int n = 0;
  float t = m;
  for (;;) {
    const float f = t - floorf(t);
    // Stops when the shifted number is close to a whole one from either side, so that 2.9999999
    // counts as 3. For 0.25 the values are 0.25, 2.5 and 25, which gives n = 2 decimals.
    if (f < e || f > 1 - e) break;
    t = 10 * t;
    // Bounds the loop for numbers that never come close enough; at most 16 decimals are asked for.
    if (++n > 15) break;
  }
  char format[16];
  snprintf(format, sizeof(format), "%%.%df", n);
  snprintf(buffer, size, format, double(value));
  // Zeros are cut only behind a decimal point; without this test 100 would shrink to 1.
  if (strchr(buffer, '.')) {
    size_t length = strlen(buffer);
    while (length > 0 && buffer[length - 1] == '0') buffer[--length] = 0;
    if (length > 0 && buffer[length - 1] == '.') buffer[--length] = 0;
  }
  // A small negative number can round to nothing and leave its sign behind.
  if (strcmp(buffer, "-0") == 0) snprintf(buffer, size, "0");
}

std::string FormatDecimal(float value) {
  char buffer[64];
  snprintf(buffer, sizeof(buffer), "%.2f", double(value));
  size_t length = strlen(buffer);
  while (length > 0 && buffer[length - 1] == '0') buffer[--length] = 0;
  if (length > 0 && buffer[length - 1] == '.') buffer[--length] = 0;
  return buffer;
}

// Tries one significant digit, then two, up to nine, and stops at the first text that parses back
// to the same float. Nine digits are enough for any finite float, so the loop needs no failure
// case.
std::string FormatExact(float value) {
  char buffer[64];
  for (int digits = 1; digits <= 9; digits++) {
    snprintf(buffer, sizeof(buffer), "%.*g", digits, double(value));
    if (strtof(buffer, nullptr) == value) break;
  }
  // The reader takes no exponents.
  if (strchr(buffer, 'e')) {
    // Round numbers come here too: 100 already matches as 1e+02 with one digit, is printed again
    // as 100.000000000 and is cut to 100.
    snprintf(buffer, sizeof(buffer), "%.9f", double(value));
    size_t length = strlen(buffer);
    while (length > 0 && buffer[length - 1] == '0') buffer[--length] = 0;
    if (length > 0 && buffer[length - 1] == '.') buffer[--length] = 0;
  }
  if (strcmp(buffer, "-0") == 0) return "0";
  return buffer;
}

namespace {

// The two-decimal form where it says the same number; else as many digits as the number
// needs, so that no position moves by a save.
std::string Position(float value) {
  const std::string text = FormatDecimal(value);
  // 1.5 keeps its short form, while 0.125 does not survive two decimals and is written as 0.125 by
  // FormatExact.
  return strtof(text.c_str(), nullptr) == value ? text : FormatExact(value);
}

}  // namespace

// The value a coordinate has once it has been written and parsed again. It goes through Position,
// the same form the VERTEX lines use, so the two cannot drift apart.
float WrittenPosition(float value) { return strtof(Position(value).c_str(), nullptr); }

namespace {

std::string Short(float value) {
  char buffer[64];
  FormatNumber(buffer, sizeof(buffer), value);
  return buffer;
}

// A name as the reader's unquoted word reads it, quoted when it holds anything else.
std::string Target(const char* name) {
  // An empty name starts out as not plain and so comes out as a pair of quotes instead of leaving
  // a gap in the statement.
  bool plain = *name != 0;
  for (const char* p = name; *p; p++)
    if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '.') plain = false;
  return plain ? std::string(name) : "'" + std::string(name) + "'";
}

bool Put(nxModelSink& sink, const std::string& text) {
  return sink.Write(text.data(), text.size());
}

const char* TextureName(const nxTextureHandle* texture) {
  return texture ? nxNamedObjVector::GetName(texture) : nullptr;
}

// Compares exactly, without tolerance: a matrix that is off by a rounding is written out in full.
bool IsIdentity(const nxMat3& m) {
  return m.m11 == 1 && m.m12 == 0 && m.m13 == 0 && m.m21 == 0 && m.m22 == 1 && m.m23 == 0 &&
         m.m31 == 0 && m.m32 == 0 && m.m33 == 1;
}

// The number form is passed in as a function, so that short, exact and position triples share one
// layout.
std::string Triple(float a, float b, float c, std::string (*form)(float)) {
  return form(a) + "," + form(b) + "," + form(c);
}

std::string ShortOf(float v) { return Short(v); }

std::string Matrix(const nxMat3& m) {
  return Triple(m.m11, m.m12, m.m13, FormatExact) + "," + Triple(m.m21, m.m22, m.m23, FormatExact) +
         "," + Triple(m.m31, m.m32, m.m33, FormatExact);
}

bool PutKept(nxModelSink& sink, const std::vector<std::string>& kept, const char* indent) {
  for (const std::string& statement : kept)
    if (!Put(sink, indent + statement + "\n")) return false;
  return true;
}

}  // namespace

// Returns null when the model can be written, else the name to report. An unnamed polygon with a
// fault is reported as "", so callers have to test for null and not for an empty text. Apart from
// that literal the pointer leads into names held by the model or its textures, and lasts no longer
// than they do.
const char* nxEditorModel::UnwritableName() const {
  if (!nxEditorNameWritable(name.c_str())) return name.c_str();
  const int n = VertexCount();
  for (const auto& polygon : polygons) {
    if (polygon->GetName() && !nxEditorNameWritable(polygon->GetName())) return polygon->GetName();
    if (polygon->texture && !nxEditorNameWritable(TextureName(polygon->texture)))
      return TextureName(polygon->texture) ? TextureName(polygon->texture) : "";
    if (polygon->HasPortal() && !nxEditorNameWritable(polygon->PortalTarget().c_str()))
      return polygon->portal.c_str();
    // WriteSprite reads indices 0 to 2 of each polygon without checking; the other kinds need at
    // least one corner.
    if (polygon->IndexCount() < (kind == kSprite ? 3 : 1))
      return polygon->GetName() ? polygon->GetName() : "";
    // Polygons refer to vertices by number, so an index outside 0 to n - 1 would point at a vertex
    // that is not in the text.
    for (int k = 0; k < polygon->IndexCount(); k++)
      if (polygon->Index(k) < 0 || polygon->Index(k) >= n)
        return polygon->GetName() ? polygon->GetName() : "";
  }
  if (kind == kSprite) {
    if (texture && !nxEditorNameWritable(TextureName(texture)))
      return TextureName(texture) ? TextureName(texture) : "";
    for (const auto& frame : frames)
      if (!nxEditorNameWritable(frame->name.c_str())) return frame->name.c_str();
    for (const auto& action : actions) {
      if (!nxEditorNameWritable(action->GetName())) return action->GetName();
      // A step refers to its frame by name; a step whose frame the sprite lacks makes the model
      // unwritable, and the missing frame's name is returned.
      for (int i = 0; i < action->StepCount(); i++) {
        bool known = false;
        for (const auto& frame : frames) known = known || frame->name == action->GetStepFrame(i);
        if (!known) return action->GetStepFrame(i);
      }
    }
  }
  return nullptr;
}

bool nxEditorModel::Write(nxModelSink& sink) const {
  static const char* const kHeaders[4] = {"  ROOM '%s' (\n", "  Sector '%s' (\n",
                                          "  THING '%s' (\n", "  SPRITE '%s' (\n"};
  // Keeps kind - 1 inside kHeaders, whose four entries must stay in the order of the kinds from
  // kRoom to kSprite.
  if (kind < kRoom || kind > kSprite) return false;
  // Checked before the first Put, so a model refused here leaves the sink untouched.
  if (UnwritableName()) return false;
  // The room statement is read off its first five vertices and first polygon.
  if (kind == kRoom && (VertexCount() < 5 || polygons.empty())) return false;

  char header[96];
  snprintf(header, sizeof(header), kHeaders[kind - 1], name.c_str());
  if (!Put(sink, header)) return false;
  bool ok = true;
  switch (kind) {
  case kRoom: ok = WriteRoom(sink); break;
  case kSector: ok = WriteSectorThings(sink) && WriteGeometry(sink); break;
  case kThing: ok = WriteGeometry(sink); break;
  case kSprite: ok = WriteSprite(sink); break;
  }
  // The closing parenthesis follows only a complete body.
  return ok && Put(sink, "  )\n\n");
}

// Rebuilds the room's statements from its vertices: the first four give the floor corners, vertex
// 0 the floor height and vertex 4 the height. These numbers are rounded to two decimals, unlike
// those of the VERTEX lines: 1.126 is written as 1.13.
bool nxEditorModel::WriteRoom(nxModelSink& sink) const {
  auto x = [this](int i) { return FormatDecimal(GetVertex(i).x); };
  auto y = [this](int i) { return FormatDecimal(GetVertex(i).y); };
  auto z = [this](int i) { return FormatDecimal(GetVertex(i).z); };
  const std::string floor = "    FLOOR_CEIL ((" + x(0) + "," + z(0) + ")(" + x(2) + "," + z(1) +
                            ")(" + x(1) + "," + z(2) + ")(" + x(3) + "," + z(3) + "))\n";
  if (!Put(sink, floor) || !Put(sink, "    FLOOR_HEIGHT (" + y(0) + ")\n") ||
      !Put(sink, "    HEIGHT (" + y(4) + ")\n"))
    return false;
  // The first polygon's texture stands for the whole room and is repeated for TEX'down' and
  // TEX'up'. Without one the room is complete after its heights.
  const char* const texture = TextureName(polygons[0]->texture);
  if (!texture) return true;
  const std::string t = texture;
  return Put(sink, "        TEXTURE ('" + t + "')\n") &&
         Put(sink, " TEX'down'(TEXTURE ('" + t + "'))\n") &&
         Put(sink, " TEX'up' (TEXTURE ('" + t + "'))\n");
}

// True also when there is nothing to write; false means a name that cannot be written or a sink
// that failed.
bool nxEditorModel::WriteSectorThings(nxModelSink& sink) const {
  const nxSector* const sector = GetSector(sectorIndex);
  // The things of a sector read from a file are among its kept statements.
  if (!sector || !OwnsSector(sectorIndex)) return true;
  // The reader puts each new thing at the head of the list: written from the tail, the things
  // come back in the order they have now.
  std::vector<const nxThing*> list;
  for (const nxThing* thing = sector->GetFirstThing(); thing; thing = thing->GetNextThing())
    list.push_back(thing);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const nxThing* const thing = *it;
    const char* const thingName = nxNamedObjVector::GetName(thing);
    const char* const templateName =
        thing->GetTemplate() ? nxNamedObjVector::GetName(thing->GetTemplate()) : nullptr;
    // Things built polygon by polygon have no template to name; they are not written.
    if (!templateName) continue;
    // UnwritableName looks at the model's own parts and not at placed things, so their names are
    // tested here, after the header has gone out.
    if (!thingName || !nxEditorNameWritable(thingName) || !nxEditorNameWritable(templateName))
      return false;
    std::string line =
        "THING '" + std::string(thingName) + "' ( TEMPLATE (" + Target(templateName) + ")";
    const nxReversibleTransform& t = thing->GetTransform();
    const nxVec3& o = t.GetOrigin();
    const nxMat3& m = t.GetO2T();
    // A turned or scaled thing gets its matrix and origin, one that is only shifted gets the
    // origin alone, and one at rest gets no MOVE. An unturned thing at (2,0,-1.5) ends in MOVE (V
    // (2,0,-1.5)).
    if (!IsIdentity(m)) {
      line += " MOVE (MATRIX (" + Triple(m.m11, m.m12, m.m13, ShortOf) + "," +
              Triple(m.m21, m.m22, m.m23, ShortOf) + "," + Triple(m.m31, m.m32, m.m33, ShortOf) +
              ") V (" + Triple(o.x, o.y, o.z, ShortOf) + "))";
    } else if (o.x != 0 || o.y != 0 || o.z != 0) {
      line += " MOVE (V (" + Triple(o.x, o.y, o.z, ShortOf) + "))";
    }
    if (!Put(sink, line + ")\n")) return false;
  }
  return true;
}

// Shared by sectors and things. The vertices go out in index order and ahead of the polygons,
// which refer to them by position in that order.
bool nxEditorModel::WriteGeometry(nxModelSink& sink) const {
  if (!Put(sink, "    TEXLEN (4)\n")) return false;
  for (int i = 0; i < VertexCount(); i++) {
    const nxEditorVertex& v = GetVertex(i);
    if (!Put(sink, "    VERTEX (" + Triple(v.x, v.y, v.z, Position) + ")\n")) return false;
  }
  for (const auto& polygon : polygons) {
    std::string text = "    POLYGON '" + std::string(polygon->GetName() ? polygon->GetName() : "") +
                       "' (\n        VERTICES (";
    const int n = polygon->IndexCount();
    for (int k = 0; k < n; k++) {
      // A thing's corners are written in reverse: indices 4,5,6 become 6,5,4. A sector's keep
      // their order.
      const int index = polygon->Index(kind == kThing ? n - 1 - k : k);
      text += (k ? "," : "") + std::to_string(index);
    }
    if (!Put(sink, text + ")\n")) return false;
    if (polygon->HasPortal()) {
      // A line of its own, as the writer's other statements have.
      if (!Put(sink, "        PORTAL (" + Target(polygon->PortalTarget().c_str()) + ")"))
        return false;
      // The PORTAL text above leaves its line open, and each branch continues it differently: a
      // warp starts a new line, a mirror stays on the line and is ended further down, a plain
      // portal ends it here. A stored warp takes precedence over the mirror flag.
      if (polygon->warp) {
        // Every digit of the warp: a warp off by a rounding shows the far side displaced.
        const nxEditorWarp& w = *polygon->warp;
        std::string warp = "\n        WARP (MATRIX (" + Matrix(w.matrix) + ") V (" +
                           Triple(w.vector.x, w.vector.y, w.vector.z, FormatExact) + ")";
        if (w.hasAfter) warp += " W (" + Triple(w.after.x, w.after.y, w.after.z, FormatExact) + ")";
        warp += ")\n";
        if (!Put(sink, warp)) return false;
      } else if (polygon->mirror) {
        if (!Put(sink, "  WARP (MIRROR())")) return false;
      } else if (!Put(sink, "\n")) {
        return false;
      }
      // The reader takes ALPHA as a whole number on any portal and leaves a portal without one
      // opaque (0), warped, mirrored or not: 0 goes unwritten and every other value reads back.
      // A mirror's is written on its line.
      const long alpha = std::lround(polygon->alpha);
      // The rounded value decides: 49.6 is written as 50, while 0.4 rounds to 0 and is left out.
      const std::string given = alpha != 0 ? "ALPHA (" + std::to_string(alpha) + ")" : "";
      // The condition matches the mirror branch above, whose line is still open; the line end is
      // therefore written even when there is no alpha.
      if (polygon->mirror && !polygon->warp) {
        if (!Put(sink, (given.empty() ? "" : " " + given) + "\n")) return false;
      } else if (!given.empty() && !Put(sink, "        " + given + "\n")) {
        return false;
      }
    }
    if (const char* const texture = TextureName(polygon->texture))
      if (!Put(sink, "        TEXNR ('" + std::string(texture) + "')\n")) return false;
    // A space that names a plane is written by that name, and its matrix and vector are then not
    // used.
    if (const nxEditorTextureSpace* const space = polygon->textureSpace.get();
        space && !space->plane.empty()) {
      if (!Put(sink, "        TEXTURE (PLANE (" + Target(space->plane.c_str()) + "))\n"))
        return false;
    } else if (space) {
      const nxVec3& v = space->vector;
      if (!Put(sink, "        TEXTURE (MATRIX (" + Matrix(space->matrix) + ") V (" +
                         Triple(v.x, v.y, v.z, FormatExact) + "))\n"))
        return false;
    } else if (n < 2) {
      // The model's TEXLEN lays the texture along the first edge, which this polygon lacks:
      // the reader would refuse it without a space of its own.
      if (!Put(sink, "        TEXTURE (MATRIX (1,0,0,0,1,0,0,0,1) V (0,0,0))\n")) return false;
    }
    if (!PutKept(sink, polygon->kept, "        ") || !Put(sink, "    )\n")) return false;
  }
  // Lights belong to sectors only; a thing ends with its kept statements.
  if (kind != kSector) return PutKept(sink, kept, "    ");
  for (const auto& light : lights) {
    std::string text;
    if (light->halo) {
      // Only the statement's long form carries the halo.
      text = "    LIGHT (CENTER (" + Triple(light->x, light->y, light->z, Position) + ") RADIUS (" +
             Position(light->radius) + ") COLOR (" +
             Triple(light->r, light->g, light->b, Position) + ")" +
             (light->dynamic ? " DYNAMIC" : "") + " HALO)\n";
    } else {
      // The short form, as in LIGHT (1,2,3:10,1,1,1,0): centre, radius, colour and the dynamic
      // flag as a number.
      text = "    LIGHT (" + Triple(light->x, light->y, light->z, Position) + ":" +
             Position(light->radius) + "," + Triple(light->r, light->g, light->b, Position) + "," +
             std::to_string(light->dynamic) + ")\n";
    }
    if (!Put(sink, text)) return false;
  }
  return PutKept(sink, kept, "    ");
}

// Frames come before the actions that name them, and the kept statements come last.
bool nxEditorModel::WriteSprite(nxModelSink& sink) const {
  if (const char* const textureName = TextureName(texture))
    if (!Put(sink, "    TEXNR ('" + std::string(textureName) + "')\n")) return false;
  for (const auto& frame : frames) {
    if (!Put(sink, "    FRAME '" + frame->name + "' (")) return false;
    for (size_t i = 0; i < frame->vertices.size(); i++) {
      const nxEditorVertex& v = frame->vertices[i];
      // One vertex reads V(0,1,0.5:0.25,1): the position, a colon, then u and v.
      const std::string text = std::string(i ? " V(" : "V(") + Triple(v.x, v.y, v.z, ShortOf) +
                               ":" + Short(v.u) + "," + Short(v.v) + ")";
      if (!Put(sink, text)) return false;
    }
    if (!Put(sink, ")\n")) return false;
  }
  for (const auto& action : actions) {
    if (!Put(sink, "    ACTION '" + std::string(action->GetName()) + "' (")) return false;
    const int steps = action->StepCount();
    for (int i = 0; i < steps; i++) {
      std::string step = "F(" + Target(action->GetStepFrame(i)) + "," +
                         std::to_string(action->GetStepDelay(i)) + ")";
      if (i + 1 < steps) step += " ";
      if (!Put(sink, step)) return false;
    }
    if (!Put(sink, ")\n")) return false;
  }
  for (const auto& polygon : polygons) {
    // The three indices exist because UnwritableName refuses a sprite polygon with fewer.
    const std::string text = "    TRIANGLE (" + std::to_string(polygon->Index(0)) + "," +
                             std::to_string(polygon->Index(1)) + "," +
                             std::to_string(polygon->Index(2)) + ")\n";
    if (!Put(sink, text)) return false;
  }
  return PutKept(sink, kept, "    ");
}

// Appends one statement per textured polygon in polygon order; a texture used twice appears twice
// in the list.
void nxEditorModel::CollectTextures(nxTextureStatements& list) {
  if (kind == kSprite) {
    CollectTexture(list, texture);
    return;
  }
  for (const auto& polygon : polygons) CollectTexture(list, polygon->texture);
}

void nxEditorModel::CollectTexture(nxTextureStatements& list, nxTextureHandle* handle) {
  if (!handle) return;
  const char* const textureName = TextureName(handle);
  list.push_back("TEXTURE '" + std::string(textureName ? textureName : "") + "' (" + ")");
  // After a run over several polygons this holds the last texture collected; polygons without one
  // leave it as it was.
  currentTexture = handle;
}
