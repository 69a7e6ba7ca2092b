#include "loader/spritestmt.h"

#include <cstdint>
#include <cstring>

#include "engine/globals.h"
#include "engine/namedobjvector.h"
#include "engine/sector.h"
#include "engine/skeleton.h"
#include "engine/sprite.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/skeletonstmt.h"
#include "loader/stmtreader.h"
#include "loader/templatebuilder.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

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

bool RoomForEntries(const nxSpriteTemplate* tmpl, int64_t frames, int64_t vertices) {
  if (frames * vertices <= kLoaderMaxSpriteEntries) return true;
  const char* const name = nxNameObject::GetName(tmpl);
  LoaderError(
      "Sprite template '%s' refused more vertices: its frames hold at most %d "
      "together!\n",
      name ? name : "", kLoaderMaxSpriteEntries);
  LoaderFatal();
  return false;
}

void ParseFrame(nxSpriteTemplate* tmpl, const nxStatement& s) {
  const bool first = tmpl->GetNumFrames() == 0;
  const int count = tmpl->GetVertexCount();
  if (!RoomForEntries(tmpl, tmpl->GetNumFrames() + 1, count)) return;
  nxSpriteFrame* const frame = tmpl->AddFrame();
  frame->SetName(s.name);
  const char* const name = s.name ? s.name : "";
  nxStatementReader reader(s.data, kFrameTable, nullptr);
  nxStatement v;
  int given = 0;
  while (reader.Next(v)) {
    if (!LoaderNeedData(v)) continue;
    float x, y, z, u, w;
    if (!LoaderCheckScan(ScanParams(v.data, "%f,%f,%f:%f,%f", &x, &y, &z, &u, &w), 5, "V", v.data))
      continue;
    if (first) {
      if (!RoomForEntries(tmpl, tmpl->GetNumFrames(), given + 1)) break;
      tmpl->SetVertexCount(frame->AddVertices(1));
    } else if (given >= count) {
      LoaderError("Error! Trying to add too many vertices in frame '%s'!\n", name);
      LoaderFatal();
      continue;
    }
    frame->SetVertex(given, x, y, z);
    frame->SetTexel(given, u, w);
    given++;
  }
  if (reader.Unmatched()) {
    LoaderError("Token '%s' not found while parsing frame '%s'!\n", reader.BadToken(), name);
    LoaderFatal();
  }
  // The missing vertices stay at the origin (the frame was made zeroed).
  if (!first && given < count)
    LoaderError("Error! Too few vertices in frame '%s'! (%d %d)\n", name, given, count);
}

void ParseAction(nxSpriteTemplate* tmpl, const nxStatement& s) {
  nxSpriteAction* const action = tmpl->AddAction();
  action->SetName(s.name);
  nxStatementReader reader(s.data, kActionTable, nullptr);
  nxStatement f;
  while (reader.Next(f)) {
    if (!LoaderNeedData(f)) continue;
    char frameName[kWordSize];
    int delay = 0;
    if (!LoaderCheckScan(ScanParams(f.data, "%s,%d", frameName, kWordSize, &delay), 2, "F", f.data))
      continue;
    nxSpriteFrame* const frame = tmpl->FindFrame(frameName);
    if (!frame) {
      LoaderError("Error! Trying to add a unknown frame '%s' in %s action !\n", frameName,
                  s.name ? s.name : "");
      LoaderFatal();
      continue;
    }
    action->AddFrame(frame, delay);
  }
}

void ParseMove(nxSprite3D* sprite, char* data) {
  sprite->SetTransform(nxMat3());
  sprite->SetMove(0, 0, 0);
  nxStatementReader reader(data, kMoveTable, nullptr);
  nxStatement s;
  while (reader.Next(s)) {
    if (!LoaderNeedData(s)) continue;
    if (s.id == kMatrix) {
      nxMat3 m;
      if (ParseMatrix(s.data, m)) sprite->SetTransform(m);
    } else {
      nxVec3 v;
      if (ParseVector(s.data, v)) sprite->SetMove(v);
    }
  }
}

nxSpriteTemplate* AsTemplate(nxObject* object) {
  return object && object->GetType().IsA(nxSpriteTemplate::Type())
             ? static_cast<nxSpriteTemplate*>(object)
             : nullptr;
}

}  // namespace

bool ParseSpriteTemplate(nxSpriteTemplate* tmpl, char* data, nxTextureList* textures) {
  nxStatementReader reader(data, kTemplateTable,
                           "Token '%s' not found while parsing the a sprite template!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kTemplateTable, s.id);
    if (!LoaderNeedData(s)) continue;
    switch (s.id) {
    case kTexNr: {
      char name[kWordSize];
      if (!LoaderCheckScan(ScanParams(s.data, "%s", name, kWordSize), 1, keyword, s.data)) break;
      // Looked up here rather than left to the template, so that a missing texture is the
      // load's error like every other name that does not resolve.
      if (textures && textures->FindByName(name)) {
        tmpl->SetTexture(textures, name);
        break;
      }
      if (!textures) LoaderError("There are no textures defined in this world file!\n");
      else LoaderError("Couldn't find texture named '%s'!\n", name);
      LoaderFatal();
      break;
    }
    case kFrame:
      if (LoaderCheckName(s.name, "a frame")) ParseFrame(tmpl, s);
      break;
    case kAction:
      if (LoaderCheckName(s.name, "an action")) ParseAction(tmpl, s);
      break;
    case kTriangle: {
      int a, b, c;
      if (LoaderCheckScan(ScanParams(s.data, "%d,%d,%d", &a, &b, &c), 3, keyword, s.data))
        tmpl->GetTriangles().AddTriangle(a, b, c);
      break;
    }
    case kSkeleton: {
      nxSkeleton* const skeleton = new nxSkeleton();
      if (!ParseSkeletonLimb(skeleton, s.data, false)) {
        delete skeleton;
        return false;
      }
      tmpl->SetSkeleton(skeleton);
      break;
    }
    case kFile: {
      nxSpriteTemplateBuilder builder;
      LoaderTemplateFile(builder, tmpl, s, keyword);
      break;
    }
    }
  }
  return true;
}

bool ParseSpriteStatement(nxSprite3D* sprite, nxWorld* world, char* data, nxTextureList* textures) {
  nxStatementReader reader(data, kSpriteTable,
                           "Token '%s' not found while parsing the a sprite!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kSpriteTable, s.id);
    if (!LoaderNeedData(s)) continue;
    switch (s.id) {
    case kTemplate: {
      char name[kWordSize], action[kWordSize];
      action[0] = 0;
      if (!LoaderCheckScan(ScanParams(s.data, "%s,%s", name, kWordSize, action, kWordSize), 1,
                           keyword, s.data))
        break;
      nxSpriteTemplate* const tmpl = world ? world->FindSpriteTemplate(name, true) : nullptr;
      if (!tmpl) {
        LoaderError("Couldn't find template named '%s'!\n", name);
        LoaderFatal();
        break;
      }
      sprite->SetTemplate(tmpl);
      sprite->SetAction(action);
      break;
    }
    case kSpriteTexNr: {
      char name[kWordSize];
      if (!LoaderCheckScan(ScanParams(s.data, "%s", name, kWordSize), 1, keyword, s.data)) break;
      // Looked up here rather than left to the sprite, so that a missing texture is the
      // load's error like every other name that does not resolve.
      if (!textures || !textures->FindByName(name)) {
        LoaderError("Couldn't find texture named '%s'!\n", name);
        LoaderFatal();
        break;
      }
      sprite->SetTexture(name, textures);
      break;
    }
    case kMove: ParseMove(sprite, s.data); break;
    }
  }
  if (sprite->GetTemplate()) {
    sprite->InitSprite();
  } else {
    LoaderError("There is no defined template for this sprite!\n");
    LoaderFatal();
  }
  loaderCounters.sprites++;
  return true;
}

bool LoaderSpriteTemplate(nxNamedObjVector& templates, const nxStatement& s,
                          nxTextureList* textures) {
  if (!LoaderNeedData(s) || !LoaderCheckName(s.name, "a sprite template")) return true;
  const char* const name = s.name ? s.name : "";
  nxSpriteTemplate* tmpl = AsTemplate(templates.FindByNameBackward(name));
  if (!tmpl) {
    tmpl = new nxSpriteTemplate();
    nxNameObject::AddName(tmpl, name);
    templates.Push(tmpl);
  }
  return ParseSpriteTemplate(tmpl, s.data, textures);
}

void LoaderCompleteSpriteTemplates(nxNamedObjVector& templates) {
  for (int i = 0; i < templates.Length(); i++) {
    nxSpriteTemplate* const tmpl = AsTemplate(templates.GetObject(i));
    if (!tmpl || tmpl->HasLod()) continue;
    tmpl->CheckTriangles();
    if (tmpl->GetSkeleton()) tmpl->GetSkeleton()->CheckVertices(tmpl->GetVertexCount());
    tmpl->GenerateLOD();
    tmpl->ComputeBoundingBox();
  }
}

void LoaderSectorSprite(nxSector* sector, nxWorld* world, const nxStatement& s,
                        nxTextureList* textures) {
  if (!LoaderNeedData(s) || !LoaderCheckName(s.name, "a sprite")) return;
  nxSprite3D* const sprite = new nxSprite3D();
  nxNameObject::AddName(sprite, s.name ? s.name : "");
  ParseSpriteStatement(sprite, world, s.data, textures);
  world->sprites.Push(sprite);
  sprite->MoveToSector(sector);
}
