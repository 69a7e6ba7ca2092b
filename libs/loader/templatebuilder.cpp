#include "loader/templatebuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/sprite.h"
#include "engine/thingtemplate.h"
#include "loader/loadcontext.h"
#include "loader/spritestmt.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "meshconv/modelconverter.h"
#include "platform/platform.h"
#include "util/nameobject.h"
#include "util/tokenparser.h"

namespace {

// Actions a sprite made from a model gets: each holds the frames whose names begin with it.
const char* const kActionNames[] = {"stand",  "run",     "attack",  "pain1",  "pain2",
                                    "pain3",  "jump",    "flip",    "salute", "taunt",
                                    "wave",   "point",   "crstand", "crwalk", "crattack",
                                    "crpain", "crdeath", "death1",  "death2", "death3"};
const int kDefaultDelay = 1000;  // milliseconds
const int kActionDelay = 100;

// A model's faces run counter-clockwise seen from outside, the engine's polygons clockwise seen
// from their visible side (exchanging the second and third axes takes the right-handed model
// into the engine's left-handed space without changing what a viewer sees): the corners are
// taken as 0, 2, 1.
const int kEngineCorner[3] = {0, 2, 1};

nxVec3 EngineVertex(const nxModelConverter* c, int p) {
  return nxVec3(c->pointXYZ[0][p] / kModelUnits, c->pointXYZ[2][p] / kModelUnits,
                c->pointXYZ[1][p] / kModelUnits);
}

const char* TemplateName(const nxObject* tmpl) {
  const char* const name = nxNameObject::GetName(tmpl);
  return name ? name : "";
}

// Converter counts are public fields; a load keeps them within the arrays, anything else is
// refused here rather than read past them.
bool CountsInRange(nxLoadContext& load, const nxModelConverter* c, const nxObject* tmpl) {
  bool inside = c->numPoints >= 0 && c->numFaces >= 0 &&
                size_t(c->numFaces) < c->faceStart.size() &&
                size_t(c->faceStart.back()) <= c->faceVertex.values.size();
  for (int k = 0; k < 3 && inside; k++) inside = size_t(c->numPoints) <= c->pointXYZ[k].size();
  for (int k = 0; k < 2 && inside; k++) inside = size_t(c->numPoints) <= c->pointUV[k].size();
  if (inside) return true;
  load.Error("Model '%s' has %d points and %d faces; template '%s' not built!\n",
             c->inputName.c_str(), c->numPoints, c->numFaces, TemplateName(tmpl));
  return false;
}

// True when face f has three corners naming points of the model.
bool SoundTriangle(const nxModelConverter* c, int f) {
  if (c->faceOrder[f] < 3) return false;
  for (int j = 0; j < 3; j++)
    if (c->faceVertex[j][f] < 0 || c->faceVertex[j][f] >= c->numPoints) return false;
  return true;
}

void ReportSkippedFaces(nxLoadContext& load, const nxModelConverter* c, const nxObject* tmpl,
                        int skipped) {
  if (skipped > 0)
    load.Warning(
        "WARNING: %d faces of model '%s' name points it lacks or have under three "
        "corners; template '%s' leaves them out!\n",
        skipped, c->inputName.c_str(), TemplateName(tmpl));
}

// The first frame of the model; false (with a message) for an animated model without frames,
// whose points have no positions.
bool SelectFirstFrame(nxLoadContext& load, nxModelConverter* c, const nxObject* tmpl, int* last) {
  *last = c->SelectFrame(0);
  if (*last >= 0) return true;
  load.Error("Model '%s' has no animation frames; template '%s' not built!\n", c->inputName.c_str(),
             TemplateName(tmpl));
  return false;
}

// The lines of the converter's blocks (each a heading such as "OBJ_READ - Warning!" and lines
// indented under it), each told as one message of the load that names the model as the world
// names it; headings say nothing a world's user needs. Of errors only the first block is told:
// it says why, the blocks after it only that the steps which called the reader failed as well.
void ReportModelBlocks(nxLoadContext& load, const char* model, const std::string& blocks,
                       const bool errors) {
  bool told = false;
  size_t start = 0;
  while (start < blocks.size()) {
    size_t end = blocks.find('\n', start);
    if (end == std::string::npos) end = blocks.size();
    const std::string line = blocks.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] != ' ' && errors && told) return;
    if (line.empty() || line[0] != ' ') continue;
    told = true;
    const char* const text = line.c_str() + std::min(line.find_first_not_of(' '), size_t(2));
    if (errors) load.Error("Model '%s': %s\n", model, text);
    else load.Warning("WARNING: model '%s': %s\n", model, text);
  }
}

}  // namespace

bool LoaderLoadModel(nxLoadContext& load, nxModelConverter* converter, const char* path,
                     const char* model) {
  const nxModelLoadResult loaded = converter->LoadModel(path);
  ReportModelBlocks(load, model, loaded.warnings, false);
  if (loaded) return true;
  ReportModelBlocks(load, model, loaded.message, true);
  return false;
}

nxObject* nxThingTemplateBuilder::Build(nxLoadContext& load, nxModelConverter* converter) {
  auto tmpl = std::make_unique<nxThingTemplate>();
  return Fill(load, tmpl.get(), converter) ? tmpl.release() : nullptr;
}

bool nxThingTemplateBuilder::Fill(nxLoadContext& load, nxObject* object, nxModelConverter* c) {
  if (!object || !object->GetType().IsA(nxThingTemplate::Type()) || !c) return false;
  nxThingTemplate* const tmpl = static_cast<nxThingTemplate*>(object);
  int last;
  if (!CountsInRange(load, c, tmpl) || !SelectFirstFrame(load, c, tmpl, &last)) return false;
  const int first = tmpl->GetNumVertices();
  for (int p = 0; p < c->numPoints; p++) tmpl->AddVertex(EngineVertex(c, p));
  int skipped = 0;
  for (int f = 0; f < c->numFaces; f++) {
    if (!SoundTriangle(c, f)) {
      skipped++;
      continue;
    }
    char name[nxPolygonTemplate::kNameSize];
    snprintf(name, sizeof name, "t%d", f);
    nxPolygonTemplate* const polygon = new nxPolygonTemplate(tmpl, name, nullptr);
    for (int k = 0; k < 3; k++) {
      const int p = c->faceVertex[kEngineCorner[k]][f];
      polygon->AddVertex(first + p);
      polygon->SetUV(k, c->pointUV[0][p], c->pointUV[1][p]);
    }
    polygon->SetGouraud(true);
    tmpl->AddPolygon(polygon);
  }
  ReportSkippedFaces(load, c, tmpl, skipped);
  return true;
}

nxObject* nxSpriteTemplateBuilder::Build(nxLoadContext& load, nxModelConverter* converter) {
  auto tmpl = std::make_unique<nxSpriteTemplate>();
  if (!Fill(load, tmpl.get(), converter)) return nullptr;
  tmpl->GenerateLOD();
  tmpl->ComputeBoundingBox();
  return tmpl.release();
}

bool nxSpriteTemplateBuilder::Fill(nxLoadContext& load, nxObject* object, nxModelConverter* c) {
  if (!object || !object->GetType().IsA(nxSpriteTemplate::Type()) || !c) return false;
  nxSpriteTemplate* const tmpl = static_cast<nxSpriteTemplate*>(object);
  if (tmpl->GetNumFrames() > 0) {
    load.Error("Sprite template '%s' already has frames; model '%s' not added to it!\n",
               TemplateName(tmpl), c->inputName.c_str());
    return false;
  }
  int last;
  if (!CountsInRange(load, c, tmpl) || !SelectFirstFrame(load, c, tmpl, &last)) return false;
  if (int64_t(last) + 1 > kLoaderMaxSpriteEntries / (c->numPoints > 0 ? c->numPoints : 1)) {
    load.Error(
        "Model '%s' has %d frames of %d points, over the %d a sprite template holds; "
        "template '%s' not built!\n",
        c->inputName.c_str(), last + 1, c->numPoints, kLoaderMaxSpriteEntries, TemplateName(tmpl));
    return false;
  }

  // Triangles from an earlier TRIANGLE statement keep their indices: they name the model's
  // points as well.
  tmpl->SetVertexCount(c->numPoints);
  int skipped = 0;
  for (int f = 0; f < c->numFaces; f++) {
    if (SoundTriangle(c, f))
      tmpl->GetTriangles().AddTriangle(c->faceVertex[kEngineCorner[0]][f],
                                       c->faceVertex[kEngineCorner[1]][f],
                                       c->faceVertex[kEngineCorner[2]][f]);
    else skipped++;
  }
  ReportSkippedFaces(load, c, tmpl, skipped);

  for (int f = 0; f <= c->SelectFrame(f); f++) {
    nxSpriteFrame* const frame = tmpl->AddFrame();
    frame->SetName(c->objectName);
    for (int p = 0; p < c->numPoints; p++) {
      frame->SetVertex(p, EngineVertex(c, p));
      frame->SetTexel(p, c->pointUV[0][p], c->pointUV[1][p]);
    }
  }

  nxSpriteAction* const standing = tmpl->AddAction();
  standing->SetName("default");
  standing->AddFrame(tmpl->GetFrame(0), kDefaultDelay);
  for (const char* const name : kActionNames) {
    nxSpriteAction* const action = tmpl->AddAction();
    action->SetName(name);
    const size_t length = strlen(name);
    for (int i = 0; i < tmpl->GetNumFrames(); i++) {
      const char* const frameName = tmpl->GetFrame(i)->GetName();
      if (frameName && strncmp(frameName, name, length) == 0)
        action->AddFrame(tmpl->GetFrame(i), kActionDelay);
    }
  }
  return true;
}

bool LoaderTemplateFile(nxLoadContext& load, nxTemplateBuilder& builder, nxObject* tmpl,
                        const nxStatement& s, const char* keyword) {
  // Paths are never cut: a long one is refused by the scan instead.
  char fileName[4096];
  if (!load.CheckScan(ScanParams(s.data, "%s", fileName, sizeof fileName), 1, keyword, s.data))
    return false;
  const std::string path = load.FileBesideWorld(fileName);
  const std::string refusal =
      platform::InputFileProblem(path.c_str(), platform::kMaxWholeFileBytes);
  if (!refusal.empty()) return load.Fail("Model file '%s' %s!\n", fileName, refusal.c_str());
  const auto converter = std::make_unique<nxModelConverter>();
  if (!LoaderLoadModel(load, converter.get(), path.c_str(), fileName))
    return load.Fail("Error loading file model '%s'!\n", fileName);
  if (builder.Fill(load, tmpl, converter.get())) return true;
  load.Fatal();
  return false;
}
