// A polygon model as the converter holds it: points, faces and their corners, line items,
// materials, textures and the animation frames, with the operations that grow and trim it.
// Every format reads into one and writes from one.
#ifndef NX_MESHCONV_MODEL_H
#define NX_MESHCONV_MODEL_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "meshconv/modelrows.h"

class nxModel;
class nxModelCut;

// The animation frames of a model; a frame made current replaces the owner's point coordinates
// and object name.
class nxModelFrameSet {
 public:
  explicit nxModelFrameSet(nxModel* owner) : owner(owner) {}
  virtual ~nxModelFrameSet() {}
  // Number of frames minus 1 (-1 for a set without frames).
  virtual int LastFrameIndex() const = 0;
  // Makes frame index current (an index out of range selects frame 0); returns LastFrameIndex.
  virtual int SelectFrame(int index) = 0;

  nxModel* owner;  // not owned
};

// Values kept for each corner of each face, face after face: values[j][f] is corner j of face f
// (j below the face's order). Faces and their corners are added through the model only.
// Every corner holds the fill value until one is set: the values are made at the first access
// that may change them, so that a model whose file gives none keeps no memory for them.
template <typename T>
class nxCornerValues {
 public:
  // A lazy set makes its values when first changed; the others are made as corners come.
  nxCornerValues(const nxRow<int>& start, T fill, bool lazy = true)
      : start(start), fill(fill), lazy(lazy), made(!lazy) {}
  nxCornerValues(const nxCornerValues&) = delete;
  nxCornerValues& operator=(const nxCornerValues&) = delete;

  class Slot {
   public:
    Slot(T* values, const int* start, int slot) : values(values), start(start), slot(slot) {}
    T& operator[](int face) const { return values[start[face] + slot]; }

   private:
    T* values;
    const int* start;
    int slot;
  };
  class ConstSlot {
   public:
    ConstSlot(const T* values, const T* fill, const int* start, int slot)
        : values(values), fill(fill), start(start), slot(slot) {}
    const T& operator[](int face) const { return values ? values[start[face] + slot] : *fill; }

   private:
    const T* values;  // null while every corner holds *fill
    const T* fill;
    const int* start;
    int slot;
  };
  Slot operator[](int slot) {
    Make();
    return Slot(values.data(), start.data(), slot);
  }
  ConstSlot operator[](int slot) const {
    return ConstSlot(made ? values.data() : nullptr, &fill, start.data(), slot);
  }

  // The model's bookkeeping as corners are added, kept or dropped.
  void Make() {
    if (made) return;
    values.reserve(room);
    values.assign(size_t(start.back()), fill);
    made = true;
  }
  bool Made() const { return made; }
  void Add(const T& value) {
    if (made) values.push_back(value);
  }
  void Resize(size_t count) {
    if (count == 0 && lazy) {
      values.clear();
      made = false;
    } else if (made) {
      values.resize(count, fill);
    }
  }
  void Reserve(size_t count) {
    room = count;
    if (made) values.reserve(count);
  }

  nxRow<T> values;  // corner after corner, as the faces' starts give them, once made

 private:
  const nxRow<int>& start;
  const T fill;
  const bool lazy;
  bool made;
  size_t room = 0;  // corners to make room for when the values are made
};

// A row of values, one an item (point or face), each the fill value until one is set: like the
// corner values, the row is made at the first access that may change it.
template <typename T>
class nxItemValues {
 public:
  explicit nxItemValues(T fill) : fill(fill) {}
  nxItemValues(const nxItemValues&) = delete;
  nxItemValues& operator=(const nxItemValues&) = delete;

  T& operator[](size_t item) {
    Make();
    return values[item];
  }
  const T& operator[](size_t item) const { return made ? values[item] : fill; }
  size_t size() const { return count; }
  bool Made() const { return made; }
  void Make() {
    if (made) return;
    values.reserve(room > count ? room : count);
    values.assign(count, fill);
    made = true;
  }
  void Clear() {
    values.clear();
    count = 0;
    made = false;
  }
  void PushBack(const T& value) {
    if (!made && value != fill) Make();
    if (made) values.push_back(value);
    count++;
  }
  void Resize(size_t n, const T& value) {
    if (!made && value != fill && n > count) Make();
    if (made) values.resize(n, value);
    count = n;
  }
  void Resize(size_t n) { Resize(n, fill); }
  void Reserve(size_t n) {
    room = n;
    if (made) values.reserve(n);
  }

 private:
  nxRow<T> values;  // count values once made
  const T fill;
  size_t count = 0;
  size_t room = 0;
  bool made = false;
};

// The number of corners of each face, from where the faces start.
class nxFaceOrders {
 public:
  explicit nxFaceOrders(const nxRow<int>& start) : start(start) {}
  nxFaceOrders(const nxFaceOrders&) = delete;
  nxFaceOrders& operator=(const nxFaceOrders&) = delete;
  int operator[](int face) const { return start[size_t(face) + 1] - start[size_t(face)]; }

 private:
  const nxRow<int>& start;
};

class nxModel {
 public:
  static constexpr int kMaxTextures = 5;
  static constexpr int kNameSize = 81;  // 80 characters and the zero
  // FindOrAddPoint merges points while there are fewer than this.
  static constexpr int kMergedPoints = 1000;

  nxModel();
  virtual ~nxModel();
  nxModel(const nxModel&) = delete;
  nxModel& operator=(const nxModel&) = delete;

  // The model grows through these. A new point is at the origin with the default colour, no
  // normal and no texture place; a new face has no corners, no normal, flags 6, object -1 and
  // smoothing group 1; a new corner has material 0, no normal and the default colour.
  int AddPoint(float x, float y, float z);
  // count points, their coordinates row by row (xyz[c][i]): as AddPoint for each, with every
  // row grown once.
  void AddPoints(const float* const xyz[3], int count);
  void SetPointCount(int count);
  int BeginFace();
  void AddCorner(int point);
  int AddFace(const int* points, int order);
  // count faces of order corners each, the points of one after the other's: as AddFace for
  // each, with every row grown once.
  void AddFaces(const int* points, int order, int count);
  // Makes room for this many points, faces and corners in all, so that a reader that knows its
  // counts (or most of them) adds its model without moving it as it grows.
  void Reserve(size_t points, size_t faces, size_t corners);
  // Keeps the faces whose entry is true, in order, with all they hold.
  void KeepFaces(const std::vector<bool>& keep);
  // Removes every point, face, line item and colour.
  void ClearModel();
  // The first of count points whose first n coordinates equal value's, -1 for none.
  static int FIND_POINT(const nxRow<float>* rows, int n, int count, const float* value);
  // The index of a point at xyz: while fewer than kMergedPoints exist an equal earlier point is
  // reused (*duplicate set), otherwise a new point is added. The points are looked up in a table
  // that takes them in as they come, for the readers that add points and merge as they read:
  // coordinates written in place afterwards are not seen before the points are cleared or
  // their count set.
  int FindOrAddPoint(const float* xyz, bool* duplicate);
  // Appends a line item.
  void AddLineItem(int index, int material);
  // At the end of a hierarchical read: end markers get material -1, the other items at least 0.
  void EndLineMaterials();
  // False while every point and every corner holds the default colour.
  bool ColorsGiven() const;
  // Turns every node, face and vertex normal around.
  void FlipAllNormals();
  // Gives each corner its point's colour (a corner outside the points keeps its own); nothing
  // changes while every point and corner holds the default colour.
  void CopyPointColorsToCorners();

  // Arrays with components are rows: all x, then all y, then all z. Every row of points holds
  // numPoints values, every row of faces numFaces.
  nxRow<float> pointXYZ[3];
  nxRow<float> pointNormal[3];
  nxItemValues<float> pointRGB[3];
  nxItemValues<float> pointUV[2];
  nxRow<int> faceStart;  // numFaces + 1 entries: face f has corners faceStart[f] to [f+1]-1
  nxCornerValues<int> faceVertex;
  nxItemValues<int> faceFlags;
  nxCornerValues<int> faceVertexMaterial;
  nxRow<float> faceNormal[3];
  nxItemValues<int> faceObject;
  nxFaceOrders faceOrder;
  nxItemValues<int> faceSmooth;
  std::vector<int> lineIndex;
  std::vector<int> lineMaterial;
  char materialName[kNameSize];
  int maxFaceOrder;
  char textureName[kMaxTextures][kNameSize];
  float transform[4][4];
  nxCornerValues<float> vertexNormal[3];
  nxCornerValues<float> vertexRGB[3];
  int numColors;
  int numPoints;
  int numFaces;
  int numLines;
  int numTextures;
  char objectName[kNameSize];
  float origin[3];
  float pivot[3];
  std::vector<float> materialRGB[3];
  std::unique_ptr<nxModelFrameSet> frameSet;  // null for a still model
  // The faces cut into triangles for the writers (triangulate.h), kept while they fit.
  mutable std::unique_ptr<nxModelCut> cut;

 private:
  // Every corner array at count corners (new ones get the defaults).
  void ResizeCorners(size_t count);
  // FIND_POINT over all the points, through the table below.
  int IndexedPoint(const float* xyz);

  // FindOrAddPoint's table of the first indexedPoints points: open addressing by coordinates,
  // each slot the first of the points equal to one another, -1 where free.
  std::vector<int> pointSlots;
  int indexedPoints = 0;
};

#endif
