// Conversion of the engine's sectors, thing templates and sprite templates into models. The
// models refer to the engine objects and share their texture handles; the imported world keeps
// owning both.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/light.h"
#include "engine/namedobjvector.h"
#include "engine/polygon.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/polyplane.h"
#include "engine/sprite.h"
#include "engine/textrans.h"
#include "engine/thingtemplate.h"
#include "geom/transform.h"
#include "roomsmith/model/editormodel.h"
#include "roomsmith/model/worldsource.h"

namespace {

const char* NameOf(const nxObject* object) {
  const char* const name = object ? nxNamedObjVector::GetName(object) : nullptr;
  return name ? name : "";
}

// True when the text is the model name followed by "#" and nothing but digits.
bool ContinuesName(const char* sectorName, const std::string& modelName) {
  const size_t length = modelName.size();
  if (strncmp(sectorName, modelName.c_str(), length) != 0 || sectorName[length] != '#')
    return false;
  for (const char* p = sectorName + length + 1; *p; p++)
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// The name without its endings of "#" and digits (or a bare "#"); a name that is nothing else
// stays whole.
std::string WithoutNumberEndings(std::string name) {
  for (;;) {
    size_t end = name.size();
    while (end > 0 && isdigit(static_cast<unsigned char>(name[end - 1]))) end--;
    if (end < 2 || name[end - 1] != '#') return name;
    name.resize(end - 1);
  }
}

nxEditorVertex NewVertex(const nxVec3& p) {
  nxEditorVertex v;
  v.SetPosition(p);
  return v;
}

// A vertex of a sector or thing as its save reads back. Two points that differ only beyond
// the digits the writer gives (a sine of pi beside a zero on a CIRCLE) are one point once the
// save is opened; taking them as written keeps them one point from the start, so that the
// model saves the same text however often it is opened and saved.
nxEditorVertex NewWrittenVertex(const nxVec3& p) {
  return NewVertex(nxVec3(WrittenPosition(p.x), WrittenPosition(p.y), WrittenPosition(p.z)));
}

}  // namespace

std::map<std::string, std::string> nxEditorModel::PlanSectorNames(
    const std::vector<std::string>& modelNames, const std::vector<std::string>& sectorNames) {
  std::map<std::string, std::string> planned;
  std::vector<std::string> names = modelNames;
  std::set<std::string> taken(modelNames.begin(), modelNames.end());
  const std::set<std::string> sectors(sectorNames.begin(), sectorNames.end());
  // A name of a model of its own: no model has it, nor does another sector, which keeps it.
  const auto isFree = [&](const std::string& name, const std::string& sector) {
    return !taken.count(name) && (name == sector || !sectors.count(name));
  };
  for (const std::string& sector : sectorNames) {
    if (planned.count(sector)) continue;
    const std::string* joined = nullptr;
    for (size_t m = names.size(); m-- > 0 && !joined;)
      if (ContinuesName(sector.c_str(), names[m])) joined = &names[m];
    if (joined) {
      planned[sector] = *joined;
      continue;
    }
    const std::string base = nxEditorFitName(WithoutNumberEndings(sector.substr(0, 256)));
    std::string name = base;
    for (int n = 1; !isFree(name, sector); n++) {
      const std::string suffix = "_" + std::to_string(n);
      name = base.substr(0, kEditorNameMax - suffix.size()) + suffix;
    }
    planned[sector] = name;
    names.push_back(name);
    taken.insert(name);
  }
  return planned;
}

bool nxEditorModel::ImportSector(nxSector* sector, const nxSectorImport* context) {
  Empty();
  std::string sectorName = NameOf(sector);
  AddSector(sector, nullptr);
  const auto planned = context ? context->sectorNames.find(sectorName)
                               : std::map<std::string, std::string>::const_iterator();
  if (context && planned != context->sectorNames.end()) {
    SetName(planned->second.c_str());
  } else {
    // A sector name always fits, since the reader holds at most 29 characters.
    SetName(nxEditorFitName(WithoutNumberEndings(sectorName.substr(0, 256))).c_str());
  }
  return ConvertSector(sector, true, context);
}

namespace {

bool Near(float a, float b) { return fabsf(a - b) < 1e-4f; }

bool SameMatrix(const nxMat3& a, const nxMat3& b) {
  return Near(a.m11, b.m11) && Near(a.m12, b.m12) && Near(a.m13, b.m13) && Near(a.m21, b.m21) &&
         Near(a.m22, b.m22) && Near(a.m23, b.m23) && Near(a.m31, b.m31) && Near(a.m32, b.m32) &&
         Near(a.m33, b.m33);
}

// The portal's warp is the mirror in the polygon's own plane: what WARP (kMirror) makes.
bool IsPlaneMirror(const nxPortal* portal, nxPolygon3D* polygon) {
  nxPlane3* const plane = polygon->GetPolyPlane();
  if (!portal->IsMirror() || !plane) return false;
  const nxTransform reflection = GetReflection(*plane);
  const nxReversibleTransform& warp = portal->GetObjectWarp();
  const nxVec3& a = reflection.GetOrigin();
  const nxVec3& b = warp.GetOrigin();
  return SameMatrix(reflection.GetO2T(), warp.GetO2T()) && Near(a.x, b.x) && Near(a.y, b.y) &&
         Near(a.z, b.z);
}

bool NearVector(const nxVec3& a, const nxVec3& b) {
  return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// The writer gives a polygon without a texture space of its own "TEXLEN (4)" of its model:
// the reader lays the texture along the first edge, four units to a tile.
const float kWriterTextureLength = 4;

bool IsFinite(const nxMat3& m, const nxVec3& v) {
  const float values[] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23,
                          m.m31, m.m32, m.m33, v.x,   v.y,   v.z};
  for (const float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

// The texture space the polygon was read with, or null when the writer's default gives it. A
// polygon without an area (two corners, or all on a line) has no space the reader could take
// back: its own numbers are not finite, and the default is what it was read with.
nxEditorTextureSpace* OwnTextureSpace(const nxMat3& m, const nxVec3& v, const nxVec3& first,
                                      const nxVec3& second, const nxVec3& normal) {
  if (!IsFinite(m, v)) return nullptr;
  nxMat3 dm;
  nxVec3 dv;
  nxTextureTrans::ComputeFromNormalVectors(first, second, kWriterTextureLength, normal, dm, dv);
  if (SameMatrix(m, dm) && NearVector(v, dv)) return nullptr;
  return new nxEditorTextureSpace{m, v, std::string()};
}

}  // namespace

bool nxEditorModel::ConvertSector(nxSector* sector, bool force, const nxSectorImport* context) {
  if (!force && !ContinuesName(NameOf(sector), name)) return false;
  // A BSP tree cuts polygons into parts and adds the points where it cut them to the sector;
  // the model takes the polygons and vertices the file gave, not the parts, which the next load
  // cuts again.
  std::vector<int> map(sector->GetNumUnsplitVertices());
  for (int i = 0; i < int(map.size()); i++) AddVertex(NewWrittenVertex(sector->Vobj(i)), &map[i]);

  for (int p = 0; p < sector->GetNumPolygons(); p++) {
    nxPolygon3D* const source = sector->GetPolygon(p);
    if (source->GetBasePolygon()) continue;
    nxEditorPolygon* const polygon = new nxEditorPolygon(this);
    polygon->SetName(nxEditorFitName(NameOf(source)).c_str());
    for (int k = 0; k < source->GetNumVertices(); k++) {
      const int index = source->GetVertexIndex(k);
      polygon->AddIndex(index >= 0 && index < int(map.size()) ? map[index] : index);
    }
    polygon->texture = source->GetTexture();
    nxPolyPlane* const plane = source->GetPlane();
    nxPlane3* const facing = source->GetPolyPlane();
    const auto shared = context && plane ? context->planes.find(plane) : context->planes.end();
    if (context && plane && shared != context->planes.end()) {
      // A plane of the world's own: the polygon names it, as the file did.
      // Its numbers go along: a polygon moved away from the plane takes a space of its own.
      polygon->textureSpace.reset(new nxEditorTextureSpace);
      plane->GetTextureSpace(polygon->textureSpace->matrix, polygon->textureSpace->vector);
      polygon->textureSpace->plane = shared->second;
    } else if (plane && facing && source->GetNumVertices() >= 2) {
      nxMat3 m;
      nxVec3 v;
      plane->GetTextureSpace(m, v);
      polygon->textureSpace.reset(OwnTextureSpace(m, v, source->Vwor(0), source->Vwor(1),
                                                  nxVec3(facing->a, facing->b, facing->c)));
    } else if (plane && source->GetNumVertices() < 2) {
      // No edge to lay the model's texture length along: the space is written as it was read.
      nxMat3 m;
      nxVec3 v;
      plane->GetTextureSpace(m, v);
      polygon->textureSpace.reset(new nxEditorTextureSpace{m, v, std::string()});
    }
    if (const nxPortal* const portal = source->GetPortal()) {
      // The model the target sector went into: its own name may be gone. A portal to a sector
      // that the file does not hold keeps the name the file gave.
      polygon->portal = NameOf(portal->GetSector());
      if (!portal->GetSector() && context && context->portals) {
        const auto named = context->portals->find(nxWorldSource::SectorPolygonKey(
            NameOf(sector), source->GetName() ? source->GetName() : ""));
        if (named != context->portals->end()) polygon->portal = named->second;
      }
      if (context) {
        const auto target = context->sectorNames.find(polygon->portal);
        if (target != context->sectorNames.end()) polygon->portal = target->second;
      }
      polygon->alpha = float(portal->GetAlpha());
      if (portal->IsSpaceWarped() && IsPlaneMirror(portal, source)) {
        polygon->mirror = 1;
      } else if (portal->IsSpaceWarped()) {
        // The warp the file gave, as it gave it: q = M^-1 p + origin. Written as a matrix M
        // with V (0,0,0) and W (origin), it reads back the same, however often it is saved.
        const nxReversibleTransform& w = portal->GetObjectWarp();
        nxEditorWarp* const warp = new nxEditorWarp;
        warp->matrix = w.GetT2O();
        warp->inverse = w.GetO2T();
        warp->vector = nxVec3(0, 0, 0);
        warp->hasAfter = true;
        warp->after = w.GetOrigin();
        polygon->warp.reset(warp);
      }
    }
    if (context && context->keptPolygons) {
      const auto found = context->keptPolygons->find(nxWorldSource::SectorPolygonKey(
          NameOf(sector), source->GetName() ? source->GetName() : ""));
      if (found != context->keptPolygons->end()) polygon->kept = found->second;
    }
    AddPolygon(polygon, nullptr);
  }

  for (int i = 0; i < sector->GetNumLights(); i++) {
    const nxStatLight* const source = sector->GetLight(i);
    nxEditorLight* const light = new nxEditorLight(this);
    char text[64];
    snprintf(text, sizeof(text), "S%sL%d", name.c_str(), i);
    light->SetName(nxEditorFitName(text).c_str());
    light->r = source->GetRed();
    light->g = source->GetGreen();
    light->b = source->GetBlue();
    light->x = source->GetCenter().x;
    light->y = source->GetCenter().y;
    light->z = source->GetCenter().z;
    light->radius = source->GetRadius();
    light->dynamic = source->IsDynamic() ? 1 : 0;
    light->halo = (source->GetFlags() & kLightHalo) != 0;
    AddLight(light, nullptr);
  }
  return true;
}

bool nxEditorModel::ImportThingTemplate(const nxThingTemplate* source) {
  Empty();
  SetName(nxEditorFitName(NameOf(source)).c_str());
  ConvertThingTemplate(source);
  return true;
}

void nxEditorModel::ConvertThingTemplate(const nxThingTemplate* source) {
  std::vector<int> map(source->GetNumVertices());
  for (int i = 0; i < source->GetNumVertices(); i++)
    AddVertex(NewWrittenVertex(source->GetVertex(i)), &map[i]);
  for (int p = 0; p < source->GetNumPolygons(); p++) {
    const nxPolygonTemplate* const from = source->GetPolygon(p);
    nxEditorPolygon* const polygon = new nxEditorPolygon(this);
    polygon->SetName(nxEditorFitName(from->GetName()).c_str());
    // The writer reverses a thing's corners again, so the file keeps the template's order.
    for (int k = from->GetNumVertices() - 1; k >= 0; k--) {
      const int index = from->GetVertex(k);
      polygon->AddIndex(index >= 0 && index < int(map.size()) ? map[index] : index);
    }
    polygon->texture = from->GetTexture();
    const int n = source->GetNumVertices();
    if (from->GetNumVertices() >= 2 && from->GetVertex(0) >= 0 && from->GetVertex(0) < n &&
        from->GetVertex(1) >= 0 && from->GetVertex(1) < n)
      polygon->textureSpace.reset(OwnTextureSpace(
          from->GetTextureMatrix(), from->GetTextureVector(), source->GetVertex(from->GetVertex(0)),
          source->GetVertex(from->GetVertex(1)),
          const_cast<nxPolygonTemplate*>(from)->ComputeNormal()));
    else if (from->GetNumVertices() < 2)
      polygon->textureSpace.reset(new nxEditorTextureSpace{
          from->GetTextureMatrix(), from->GetTextureVector(), std::string()});
    AddPolygon(polygon, nullptr);
  }
}

bool nxEditorModel::ImportSpriteTemplate(nxSpriteTemplate* source) {
  Empty();
  SetName(nxEditorFitName(NameOf(source)).c_str());
  texture = source->GetTexture();
  AddSpriteTemplate(source, nullptr);
  return ConvertSpriteTemplate(source);
}

bool nxEditorModel::ConvertSpriteTemplate(const nxSpriteTemplate* source) {
  // map[t]: the model vertex of template vertex t. The vertices are taken in the order the
  // template was read in, undoing the engine's detail order, so that a model saved and loaded
  // again writes the same text.
  std::vector<int> map;
  const int* const detail = source->GetLodIndices();
  for (int f = 0; f < source->GetNumFrames(); f++) {
    const nxSpriteFrame* const frame = source->GetFrame(f);
    const std::string frameName = nxEditorFitName(frame->GetName() ? frame->GetName() : "");
    if (!SelectFrame(f, frameName.c_str())) break;
    const int n = frame->GetNumVertices();
    if (f == 0) {
      map.assign(n, 0);
      for (int j = 0; j < n; j++) {
        const int t = detail && detail[j] >= 0 && detail[j] < n ? detail[j] : j;
        AddVertex(NewVertex(frame->GetVertex(t)), &map[t]);
      }
    }
    for (int t = 0; t < n && t < int(map.size()); t++) {
      nxEditorVertex& v = GetVertex(map[t], f);
      if (f > 0) {
        v.SetPosition(frame->GetVertex(t));
        v.selected = 0;
      }
      v.u = frame->GetTexel(t).x;
      v.v = frame->GetTexel(t).y;
    }
  }
  const nxTriangleList& triangles = source->GetTriangles();
  for (int i = 0; i < triangles.GetCount(); i++) {
    const nxTriangle& t = triangles.Get(i);
    const int n = static_cast<int>(map.size());
    if (t.a < 0 || t.a >= n || t.b < 0 || t.b >= n || t.c < 0 || t.c >= n) continue;
    nxEditorPolygon* const polygon = new nxEditorPolygon(this);
    polygon->SetName(nullptr);
    polygon->AddIndex(map[t.a]);
    polygon->AddIndex(map[t.b]);
    polygon->AddIndex(map[t.c]);
    AddPolygon(polygon, nullptr);
  }
  SelectFrame(0, nullptr);
  return true;
}
