// The elements of an editable model: vertices and the animation frames that hold them,
// polygons, lights and sprite actions.
#ifndef NX_ROOMSMITH_MODEL_EDITORPARTS_H
#define NX_ROOMSMITH_MODEL_EDITORPARTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "util/object.h"

class nxEditorModel;
class nxSpriteAction;
class nxTextureHandle;

// Longest name that the world-file reader takes back (its name buffer holds 29 characters).
const int kEditorNameMax = 29;

// True when the world-file reader reads the name back as written between quotes: at most
// kEditorNameMax characters, no quote (it would end the name), no parenthesis (the reader
// counts them to find the end of a block, quoted or not) and no control character. Null is
// not a name.
bool nxEditorNameWritable(const char* name);
// The name cut to kEditorNameMax characters, for names the editor makes up itself.
std::string nxEditorFitName(const std::string& name);

struct nxEditorVertex {
  float x = 0, y = 0, z = 0;  // world units
  uint8_t selected = 0;
  float u = 0, v = 0;  // texture coordinates; sprites only

  nxVec3 Position() const { return nxVec3(x, y, z); }
  void SetPosition(const nxVec3& p) {
    x = p.x;
    y = p.y;
    z = p.z;
  }
};

// One animation frame: vertex i of one frame is vertex i of every other frame in another pose.
struct nxEditorFrame {
  std::string name;
  std::vector<nxEditorVertex> vertices;
};

// A portal's space warp: matrix and translation, with the inverse matrix. A point p goes to
// matrix (p - vector) + after; without an after vector, to matrix (p - vector) + vector.
struct nxEditorWarp {
  nxMat3 matrix;
  nxVec3 vector;
  nxMat3 inverse;
  bool hasAfter = false;
  nxVec3 after;
};

// A polygon's texture space as the world file states it: texture coordinates are
// matrix (p - vector); or, with a plane name, the world's texture plane of that name.
struct nxEditorTextureSpace {
  nxMat3 matrix;
  nxVec3 vector;
  std::string plane;
};

class nxEditorPolygon : public nxObject {
  NX_OBJECT_TYPE(nxEditorPolygon, nxObject)

  // Named after the model and its polygon count ("s0_p1" for the first of s0); it is not added
  // to the model.
  explicit nxEditorPolygon(nxEditorModel* model);
  // Same model, colour, selection, alpha, mirror flag and indices, named "<name>_cp1"; no
  // texture, portal or warp.
  nxEditorPolygon(const nxEditorPolygon& source);
  nxEditorPolygon& operator=(const nxEditorPolygon&) = delete;

  // False, the name kept, for a name the reader could not read back; null clears the name.
  bool SetName(const char* text);
  const char* GetName() const { return hasName ? name.c_str() : nullptr; }

  // The vertex of the owning model's current frame at corner k.
  nxEditorVertex& Corner(int k) const;
  int& Index(int k) { return indices[k]; }
  int Index(int k) const { return indices[k]; }
  void AddIndex(int index) { indices.push_back(index); }
  void RemoveIndex(int k);
  int IndexCount() const { return static_cast<int>(indices.size()); }
  void Reverse();
  // Renumbers after the removal of a vertex: larger indices move down; false (the walk stopped
  // there) when the polygon used the removed vertex.
  bool RemoveVertexIndex(int removed);
  // Same cyclic sequence of indices in the same direction.
  bool SameAs(const nxEditorPolygon& other) const;
  // 0 for a valid polygon, else the first failing test (see CheckMessage).
  int Check() const;
  static const char* CheckMessage(int code);

  bool HasPortal() const { return !portal.empty(); }
  // The name of the sector the portal leads to: the portal text without the blanks that portal
  // texts of older levels (and of the portal dialogs before) put around it. The reader takes a
  // name as it stands, blanks and all, so this is what is matched and written.
  std::string PortalTarget() const;

  uint8_t selected = 0;
  nxEditorModel* model;  // owner; null makes an orphan
  int color = -1;        // colour in a draft view, -1 for none
  uint8_t mirror = 0;
  float alpha = 0;                     // the portal's transparency, 0 opaque; a wall has none
  nxTextureHandle* texture = nullptr;  // shared, not owned
  std::string portal;                  // target sector name, empty without a portal
  std::unique_ptr<nxEditorWarp> warp;  // the portal's space warp, or null
  // The texture space the polygon was read with, or null for the writer's default one.
  std::unique_ptr<nxEditorTextureSpace> textureSpace;
  // Statements of the file's polygon that the model has no fields for, written back as read.
  std::vector<std::string> kept;

 private:
  void AttachName();

  std::vector<int> indices;
  std::string name;
  bool hasName = false;
};

class nxEditorLight {
 public:
  // Colour 0, radius 0, no name; the creator sets the centre.
  explicit nxEditorLight(nxEditorModel* model);
  virtual ~nxEditorLight() = default;
  nxEditorLight(const nxEditorLight&) = delete;
  nxEditorLight& operator=(const nxEditorLight&) = delete;

  // Every value, named "p%lX" with the current system time.
  nxEditorLight* Copy() const;
  // False, the name kept, for a name the reader could not read back.
  bool SetName(const char* text);
  const char* GetName() const { return name.c_str(); }

  nxEditorModel* model;
  int unused1 = 0;
  float r = 0, g = 0, b = 0;
  float x = 0, y = 0, z = 0;
  float radius = 0;
  int unused2 = 0;
  int dynamic = 0;  // the last value of the LIGHT statement
  bool halo = false;

 private:
  std::string name;
};

class nxEditorAction {
 public:
  nxEditorAction() = default;
  // The action's name and, step by step, the name of its frame and the delay.
  explicit nxEditorAction(const nxSpriteAction& source);
  virtual ~nxEditorAction() = default;

  bool SetName(const char* text);
  const char* GetName() const { return name.c_str(); }
  void AddStep(const char* frame, int delay);
  int StepCount() const { return static_cast<int>(frames.size()); }
  const char* GetStepFrame(int i) const { return frames[i].c_str(); }
  int GetStepDelay(int i) const { return delays[i]; }
  // False for i < 0 or beyond the step count.
  bool SetStepFrame(int i, const char* frame);
  // Removes every step of that frame.
  void RemoveFrame(const char* frame);
  bool SameAs(const nxEditorAction& other) const;

 private:
  std::vector<std::string> frames;
  std::vector<int> delays;  // milliseconds
  std::string name;
};

#endif
