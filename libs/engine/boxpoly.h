// The faces of a moving object's bounding box, sorted into a sector's static BSP tree for one
// frame so that the coverage-buffer walk meets the object in depth order and can tell whether
// any of it is still uncovered.
#ifndef NX_ENGINE_BOXPOLY_H
#define NX_ENGINE_BOXPOLY_H

#include <memory>
#include <vector>

#include "engine/ownedvector.h"
#include "engine/polyset.h"

struct nxEngineOptions;
#include "engine/splittable.h"
#include "geom/indexlist.h"
#include "geom/plane3.h"
#include "geom/vertexlist3d.h"

class nxObjectBoxPolygonList;
class nxPolygon2D;
class nxPolygonBspTree;
class nxRenderView;
class nxReversibleTransform;
class nxSector;
class nxSprite3D;
class nxTransform;

class nxObjectBoxPolygon final : public nxSplittablePolygon {
 public:
  nxObjectBoxPolygon();
  ~nxObjectBoxPolygon();

  nxPlane3* GetPlane() override { return &plane; }
  // 0 same plane, 1 nothing positive, 2 positive and none negative, 3 both.
  int Classify(nxSplittablePolygon* other) override;
  // Parts with fewer than 3 corners are dropped (null).
  void SplitWithPlane(nxSplittablePolygon** front, nxSplittablePolygon** back, float a, float b,
                      float c, float d) override;
  bool SamePlane(nxSplittablePolygon* other) override;
  int GetType() override { return kSplittableBbox; }

  void SetPlane(const nxPlane3& p) { plane = p; }
  // The plane mapped from the transform's other space into its this space, normalised.
  void TransformPlane(const nxTransform& transform);
  nxIndexList& GetIndices() { return indices; }
  nxObjectBoxPolygonList* GetList() const { return list; }
  void SetList(nxObjectBoxPolygonList* l) { list = l; }
  nxSprite3D* GetObject() const { return object; }
  void SetObject(nxSprite3D* o) { object = o; }

  // Facing test and clip against the plane (null: none) of the camera-space corners into out, a
  // buffer of kDrawMaxVertices; the face must not have more corners.
  bool ClipPolyPlane(const nxPlane3* clipPlane, const nxVec3& viewpoint, nxVec3* out, int& count,
                     bool mirrored);
  bool DoPerspective(const nxReversibleTransform& camera, const nxVec3* vertices, int count,
                     nxPolygon2D& dest, bool mirrored, const nxEngineOptions& options);

  // The face's own screen test during the coverage-buffer walk: true when the coverage buffer
  // still has room for some part of it (marking its object visible).
  bool TestVisible(nxRenderView* view);

  static nxObjectBoxPolygon* FromSplittable(nxSplittablePolygon* s) {
    return s && s->GetType() == kSplittableBbox ? static_cast<nxObjectBoxPolygon*>(s) : nullptr;
  }

 private:
  nxIndexList indices;
  nxPlane3 plane{0, 0, 1, 0};
  nxObjectBoxPolygonList* list = nullptr;
  nxSprite3D* object = nullptr;
};

class nxObjectBoxPolygonList final : public nxPolygonContainer {
 public:
  nxObjectBoxPolygonList();
  nxObjectBoxPolygonList(const nxObjectBoxPolygonList&) = delete;
  nxObjectBoxPolygonList& operator=(const nxObjectBoxPolygonList&) = delete;
  // Deletes every face, split parts included.
  ~nxObjectBoxPolygonList();

  // Appends the face (the list owns it from now on) and makes this list its list.
  void Add(nxObjectBoxPolygon* face);
  void AddPolygon(nxSplittablePolygon* polygon) override;
  int GetCount() override { return static_cast<int>(polygons.Size()); }
  nxSplittablePolygon* GetPolygon(int i) override { return polygons[i]; }
  nxObjectBoxPolygon* Get(int i) const { return polygons[i]; }

  nxVertexList3D& GetVertices() { return world; }
  nxVertexList3D& GetCameraVertices() { return camera; }
  // camera[i] = M * (world[i] - origin) for every world vertex there is now.
  void TransformToCamera(const nxReversibleTransform& view);

 private:
  nxVertexList3D world{10};
  nxVertexList3D camera{10};
  nxOwnedVector<nxObjectBoxPolygon> polygons;
};

// The box faces of a sector's sprites in the sector's static tree for one front-to-back walk:
// made before the walk, taken out again by Finish or the destructor.
class nxSpriteBoxPass {
 public:
  // Clears every sprite's visible mark, sorts the faces into the tree and takes them into the
  // view's camera space. A sprite whose box holds the viewer is visible at once.
  nxSpriteBoxPass(const std::vector<nxSprite3D*>& sprites, nxPolygonBspTree* tree,
                  nxRenderView* view);
  nxSpriteBoxPass(const nxSpriteBoxPass&) = delete;
  nxSpriteBoxPass& operator=(const nxSpriteBoxPass&) = delete;
  ~nxSpriteBoxPass();

  // Takes the faces out of the tree and gives the sprites marked visible, in the given order.
  void Finish(std::vector<nxSprite3D*>& visible);

 private:
  // The faces out of the tree and deleted (once).
  void TakeOut();

  const std::vector<nxSprite3D*>& sprites;
  nxPolygonBspTree* tree;
  std::unique_ptr<nxObjectBoxPolygonList> list;
};

#endif
