/*
 * Reads sprite templates and sprite instances out of world-file text. Each parser runs an
 * nxStatementReader over its block with its own keyword table and hands nested blocks to a smaller
 * parser, so control goes from a template body to its frames, actions and skeleton, and from an
 * instance body to its MOVE block. Most errors are reported through the shared nxLoadContext and
 * the loop goes on, unless the load has been stopped. Reading leaves a template unfinished:
 * LoaderCompleteSpriteTemplates has to run over the vector afterwards.
 */
#include "loader/spritestmt.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/globals.h"
#include "engine/namedobjvector.h"
#include "engine/sector.h"
#include "engine/skeleton.h"
#include "engine/sprite.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/skeletonstmt.h"
#include "loader/stmtreader.h"
#include "loader/templatebuilder.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// Ids need to be unique within one table only; 0 is kept for the closing entry, at which
// LoaderKeyword stops.
enum { kTexNr = 1, kFrame = 2, kTriangle = 3, kAction = 4, kSkeleton = 5, kFile = 6 };
const nxTokenEntry kTemplateTable[] = {
    {kTexNr, "TEXNR"},       {kFrame, "FRAME"}, {kAction, "ACTION"}, {kTriangle, "TRIANGLE"},
    {kSkeleton, "SKELETON"}, {kFile, "FILE"},   {0, nullptr}};

enum { kVertex = 2 };
const nxTokenEntry kFrameTable[] = {{kVertex, "V"}, {0, nullptr}};

enum { kActionFrame = 2 };
const nxTokenEntry kActionTable[] = {{kActionFrame, "F"}, {0, nullptr}};

enum { kTemplate = 1, kMove = 2, kSpriteTexNr = 3 };
const nxTokenEntry kSpriteTable[] = {
    {kTemplate, "TEMPLATE"}, {kSpriteTexNr, "TEXNR"}, {kMove, "MOVE"}, {0, nullptr}};

enum { kMatrix = 1, kMoveVector = 2 };
const nxTokenEntry kMoveTable[] = {{kMatrix, "MATRIX"}, {kMoveVector, "V"}, {0, nullptr}};

// Longest texture, template, action or frame name a statement may give.
const int kWordSize = 256;

// The product is taken in 64 bits so that large counts can't wrap past the limit. With 1000
// vertices, 4194 frames make 4194000 entries and fit under 4194304; 4195 frames make 4195000 and
// are refused.
bool RoomForEntries(nxLoadContext& load, const nxSpriteTemplate* tmpl, int64_t frames,
                    int64_t vertices) {
  if (frames * vertices <= kLoaderMaxSpriteEntries) return true;
  const char* const name = nxNameObject::GetName(tmpl);
  return load.Fail(
      "Sprite template '%s' refused more vertices: its frames hold at most %d "
      "together!\n",
      name ? name : "", kLoaderMaxSpriteEntries);
}

// The first frame fixes the template's vertex count, growing by one vertex for each V record;
// later frames are filled by index up to that count. If the first frame has 3 records, a fourth
// one in the second frame meets given 3 >= count 3 and is refused.
void ParseFrame(nxLoadContext& load, nxSpriteTemplate* tmpl, const nxStatement& s) {
  const bool first = tmpl->GetNumFrames() == 0;
  const int count = tmpl->GetVertexCount();
  // Tested before AddFrame, because a later frame takes up the full vertex count even when its
  // body is empty.
  if (!RoomForEntries(load, tmpl, tmpl->GetNumFrames() + 1, count)) return;
  nxSpriteFrame* const frame = tmpl->AddFrame();
  frame->SetName(s.name);
  const char* const name = s.name ? s.name : "";
  nxStatementReader reader(load, s.data, kFrameTable, nullptr);
  nxStatement v;
  int given = 0;
  while (reader.Next(v)) {
    if (!load.NeedData(v)) continue;
    float x, y, z, u, w;
    // A record that can't be read does not advance given, so the next good one takes its index.
    if (!load.CheckScan(ScanParams(v.data, "%f,%f,%f:%f,%f", &x, &y, &z, &u, &w), 5, "V", v.data))
      continue;
    if (first) {
      // The frame is already in the template, so the frame count is 1 here and the test bounds the
      // vertices alone.
      if (!RoomForEntries(load, tmpl, tmpl->GetNumFrames(), given + 1)) break;
      tmpl->SetVertexCount(frame->AddVertices(1));
    } else if (given >= count) {
      load.Fail("Error! Trying to add too many vertices in frame '%s'!\n", name);
      continue;
    }
    frame->SetVertex(given, x, y, z);
    frame->SetTexel(given, u, w);
    given++;
  }
  if (reader.Unmatched())
    load.Fail("Token '%s' not found while parsing frame '%s'!\n", reader.BadToken(), name);
  // The missing vertices stay at the origin (the frame was made zeroed).
  if (!first && given < count)
    load.Error("Error! Too few vertices in frame '%s'! (%d %d)\n", name, given, count);
}

// Frames are looked up by name as each F record is read, so a FRAME has to stand before the ACTION
// that uses it. An unknown frame is left out and the rest of the action is still read.
void ParseAction(nxLoadContext& load, nxSpriteTemplate* tmpl, const nxStatement& s) {
  nxSpriteAction* const action = tmpl->AddAction();
  action->SetName(s.name);
  nxStatementReader reader(load, s.data, kActionTable, nullptr);
  nxStatement f;
  while (reader.Next(f)) {
    if (!load.NeedData(f)) continue;
    char frameName[kWordSize];
    int delay = 0;
    if (!load.CheckScan(ScanParams(f.data, "%s,%d", frameName, kWordSize, &delay), 2, "F", f.data))
      continue;
    nxSpriteFrame* const frame = tmpl->FindFrame(frameName);
    if (!frame) {
      load.Fail("Error! Trying to add a unknown frame '%s' in %s action !\n", frameName,
                s.name ? s.name : "");
      continue;
    }
    action->AddFrame(frame, delay);
  }
}

// Matrix and position are reset first, so a MOVE block replaces an earlier one as a whole: with
// only a V record the sprite gets the default matrix, not the one it had.
void ParseMove(nxLoadContext& load, nxSprite3D* sprite, char* data) {
  sprite->SetTransform(nxMat3());
  sprite->SetMove(0, 0, 0);
  nxStatementReader reader(load, data, kMoveTable, nullptr);
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    if (s.id == kMatrix) {
      nxMat3 m;
      if (ParseMatrix(load, s.data, m)) sprite->SetTransform(m);
    } else {
      nxVec3 v;
      if (ParseVector(s.data, v)) sprite->SetMove(v);
    }
  }
}

// Null both for a null object and for an object of another type, so callers need a single test.
nxSpriteTemplate* AsTemplate(nxObject* object) {
  return object && object->GetType().IsA(nxSpriteTemplate::Type())
             ? static_cast<nxSpriteTemplate*>(object)
             : nullptr;
}

}  // namespace

bool ParseSpriteTemplate(nxLoadContext& load, nxSpriteTemplate* tmpl, char* data,
                         nxTextureList* textures) {
  nxStatementReader reader(load, data, kTemplateTable,
                           "Token '%s' not found while parsing the a sprite template!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kTemplateTable, s.id);
    if (!load.NeedData(s)) continue;
    switch (s.id) {
    case kTexNr: {
      char name[kWordSize];
      if (!load.CheckScan(ScanParams(s.data, "%s", name, kWordSize), 1, keyword, s.data)) break;
      // Looked up here rather than left to the template, so that a missing texture is the
      // load's error like every other name that does not resolve.
      if (textures && textures->FindByName(name)) {
        tmpl->SetTexture(textures, name);
        break;
      }
      if (!textures) load.Fail("There are no textures defined in this world file!\n");
      else load.Fail("Couldn't find texture named '%s'!\n", name);
      break;
    }
    case kFrame:
      if (load.CheckName(s.name, "a frame")) ParseFrame(load, tmpl, s);
      break;
    case kAction:
      if (load.CheckName(s.name, "an action")) ParseAction(load, tmpl, s);
      break;
    case kTriangle: {
      int a, b, c;
      if (load.CheckScan(ScanParams(s.data, "%d,%d,%d", &a, &b, &c), 3, keyword, s.data))
        tmpl->GetTriangles().AddTriangle(a, b, c);
      break;
    }
    case kSkeleton: {
      auto skeleton = std::make_unique<nxSkeleton>();
      // The one failure that makes this function return false: limbs nested too deep. The partly
      // read skeleton is freed and SetSkeleton is not reached.
      if (!ParseSkeletonLimb(load, skeleton.get(), s.data, false)) return false;
      tmpl->SetSkeleton(skeleton.release());
      break;
    }
    case kFile: {
      // The builder fills this same template and refuses one that already has frames, so FILE
      // can't come after a FRAME that was read. The result can be dropped, as each failure has
      // been reported and counted by then.
      nxSpriteTemplateBuilder builder;
      LoaderTemplateFile(load, builder, tmpl, s, keyword);
      break;
    }
    }
  }
  return true;
}

bool ParseSpriteStatement(nxLoadContext& load, nxSprite3D* sprite, nxWorld* world, char* data,
                          nxTextureList* textures) {
  nxStatementReader reader(load, data, kSpriteTable,
                           "Token '%s' not found while parsing the a sprite!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kSpriteTable, s.id);
    if (!load.NeedData(s)) continue;
    switch (s.id) {
    case kTemplate: {
      char name[kWordSize], action[kWordSize];
      // The action is optional, since the scan below asks for one word at least; the buffer must
      // be an empty string beforehand for the case that only the template is named.
      action[0] = 0;
      if (!load.CheckScan(ScanParams(s.data, "%s,%s", name, kWordSize, action, kWordSize), 1,
                          keyword, s.data))
        break;
      nxSpriteTemplate* const tmpl = world ? world->FindSpriteTemplate(name, true) : nullptr;
      if (!tmpl) {
        load.Fail("Couldn't find template named '%s'!\n", name);
        break;
      }
      sprite->SetTemplate(tmpl);
      sprite->SetAction(action);
      break;
    }
    case kSpriteTexNr: {
      char name[kWordSize];
      if (!load.CheckScan(ScanParams(s.data, "%s", name, kWordSize), 1, keyword, s.data)) break;
      // Looked up here rather than left to the sprite, so that a missing texture is the
      // load's error like every other name that does not resolve.
      if (!textures || !textures->FindByName(name)) {
        load.Fail("Couldn't find texture named '%s'!\n", name);
        break;
      }
      sprite->SetTexture(name, textures);
      break;
    }
    case kMove: ParseMove(load, sprite, s.data); break;
    }
  }
  // Tested after the loop, so TEMPLATE may stand anywhere in the body. A sprite without a template
  // is reported but still counted, and LoaderSectorSprite still puts it into the world.
  if (sprite->GetTemplate()) {
    sprite->InitSprite(world ? world->GetTime() : 0);
  } else {
    load.Fail("There is no defined template for this sprite!\n");
  }
  load.counters.sprites++;
  return true;
}

bool LoaderSpriteTemplate(nxLoadContext& load, nxNamedObjVector& templates, const nxStatement& s,
                          nxTextureList* textures) {
  // No template is touched here, yet the answer is true: the error is already counted, and false
  // is kept for a body that failed.
  if (!load.NeedData(s) || !load.CheckName(s.name, "a sprite template")) return true;
  const char* const name = s.name ? s.name : "";
  // An object of that name but of another type counts as not found, and a new template is added
  // beside it.
  nxSpriteTemplate* tmpl = AsTemplate(templates.FindByNameBackward(name));
  if (!tmpl) {
    tmpl = new nxSpriteTemplate();
    nxNameObject::AddName(tmpl, name);
    // Pushed before the body is read, so a template whose body fails stays in the vector with what
    // was read.
    templates.Push(tmpl);
  }
  return ParseSpriteTemplate(load, tmpl, s.data, textures);
}

void LoaderCompleteSpriteTemplates(nxNamedObjVector& templates) {
  for (int i = 0; i < templates.Length(); i++) {
    nxSpriteTemplate* const tmpl = AsTemplate(templates.GetObject(i));
    if (!tmpl || tmpl->HasLod()) continue;
    // Triangle and skeleton indices are checked against the vertex count before GenerateLOD works
    // on the template.
    tmpl->CheckTriangles();
    if (tmpl->GetSkeleton()) tmpl->GetSkeleton()->CheckVertices(tmpl->GetVertexCount());
    tmpl->GenerateLOD();
    tmpl->ComputeBoundingBox();
  }
}

// Needs a world, which is dereferenced below, although ParseSpriteStatement accepts null. The
// sprite joins the world's list and the sector even when its body had errors; only missing data or
// an overlong name leaves no sprite.
void LoaderSectorSprite(nxLoadContext& load, nxSector* sector, nxWorld* world, const nxStatement& s,
                        nxTextureList* textures) {
  if (!load.NeedData(s) || !load.CheckName(s.name, "a sprite")) return;
  nxSprite3D* const sprite = new nxSprite3D();
  nxNameObject::AddName(sprite, s.name ? s.name : "");
  ParseSpriteStatement(load, sprite, world, s.data, textures);
  world->sprites.Push(sprite);
  sprite->MoveToSector(sector);
}
