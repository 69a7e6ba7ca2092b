// The wireframe map: the polygons the walker's view finds visible, drawn as outlines from a
// free camera of the map's own, with depth-shaded fixed colours.
#ifndef NX_APPS_STROLLVIEW_MAPVIEW_H
#define NX_APPS_STROLLVIEW_MAPVIEW_H

#include <memory>

#include "geom/vector3.h"

class nxCamera;
class nxDriver3D;
struct nxEngineOptions;
class nxTextureManager;

// One colour with the palette indices of 16 shades, from full brightness (0) to a quarter (15).
struct nxWfColor {
  std::unique_ptr<nxWfColor> next;
  int r, g, b;
  int shade[16];
};

class nxMapItem {
 public:
  virtual ~nxMapItem() = default;
  // Projects with the options' frame and field of view.
  virtual void Draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) = 0;

  std::unique_ptr<nxMapItem> next;
  nxMapItem* prev = nullptr;
  nxWfColor* color = nullptr;
};

class nxWfVertex : public nxMapItem {
 public:
  void Draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) override;
  nxVec3 point;
};

class nxWfLine : public nxMapItem {
 public:
  void Draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) override;
  nxVec3 a, b;
};

class nxWfPolygon : public nxMapItem {
 public:
  void Draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) override;
  void set_num_vertices(int n);
  // An index outside the polygon is reported and ignored.
  void set_vertex(int index, const nxVec3& point);
  // Plane and centre from the vertices; after the last set_vertex, before drawing.
  void prepare();

  int num_vertices = 0;
  std::unique_ptr<nxVec3[]> vertices;
  nxVec3 center;
  nxVec3 normal;
  float d = 0;
  nxWfColor* back_color = nullptr;
};

class nxWireFrame {
 public:
  explicit nxWireFrame(nxTextureManager* manager);
  nxWireFrame(const nxWireFrame&) = delete;
  nxWireFrame& operator=(const nxWireFrame&) = delete;
  virtual ~nxWireFrame();

  nxWfColor* get_color(int r, int g, int b);
  nxWfColor* find_color(int r, int g, int b) const;
  nxWfPolygon* add_polygon();
  nxWfVertex* add_vertex(const nxVec3& point);
  nxWfLine* add_line(const nxVec3& a, const nxVec3& b);
  void clear();
  void draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options);
  void for_each(void (*function)(nxMapItem* item, void* data), void* data);

  std::unique_ptr<nxMapItem> items;  // the newest first
  nxTextureManager* texture_manager;
  std::unique_ptr<nxWfColor> colors;  // the newest first
  nxWfColor* white;
  nxWfColor* red;
  nxWfColor* green;
  nxWfColor* blue;
  nxWfColor* yellow;
  int count = 0;

 private:
  template <typename Item>
  Item* Push(std::unique_ptr<Item> item);
};

class nxMapView {
 public:
  explicit nxMapView(nxTextureManager* manager);
  nxMapView(const nxMapView&) = delete;
  nxMapView& operator=(const nxMapView&) = delete;
  virtual ~nxMapView();

  // Map camera moves with the walker's immediate-move arguments; no portals, no collision.
  void Forward(float speed, bool slow, bool fast);
  void Backward(float speed, bool slow, bool fast);
  void RotateLeft(float speed, bool slow, bool fast);
  void RotateRight(float speed, bool slow, bool fast);
  void RotateLeftX(float speed, bool slow, bool fast);
  void RotateRightX(float speed, bool slow, bool fast);

  std::unique_ptr<nxWireFrame> wireframe;
  std::unique_ptr<nxCamera> camera;
};

// The shade index of a camera-space depth: one step darker every 2 units, 0 to 15.
int WireFrameShade(float z);

#endif
