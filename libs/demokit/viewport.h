// One view of a world: the world, the 3D driver, a camera (the view's own, or one a program lends
// it) and the part of the screen the view covers, a rectangle or a convex outline. The clipper for that area is built
// when the view is first drawn after a change.
#ifndef NX_DEMOKIT_VIEWPORT_H
#define NX_DEMOKIT_VIEWPORT_H

#include <memory>

#include "engine/engineoptions.h"
#include "geom/box2d.h"

class nxCamera;
class nxClipper;
class nxDriver3D;
class nxPolygon2D;
class nxSector;
class nxWorld;

class nxViewportBase {
 public:
  virtual ~nxViewportBase() {}
};

class nxViewport : public nxViewportBase {
 public:
  // World and driver are borrowed; the view starts with an empty outline and a camera of its
  // own, which looks into the world.
  nxViewport(nxWorld* world, nxDriver3D* driver);
  ~nxViewport() override;
  nxViewport(const nxViewport&) = delete;
  nxViewport& operator=(const nxViewport&) = delete;

  // The view covers pixels x .. x + width - 1 and y .. y + height - 1; a width or height below
  // 1 gives the empty box. The outline is dropped.
  void SetRectangle(int x, int y, int width, int height);
  // Appends a corner to the clip outline (making a new one after SetRectangle), which then wins
  // over the rectangle.
  void AddViewVertex(int x, int y);
  // Removes every corner of the outline.
  void ClearView();
  // The camera's sector; position and orientation stay.
  void SetSector(nxSector* sector);
  // Draws the world as the camera sees it into the view's area and returns what the frame did.
  // An outline of fewer than three corners, or an empty rectangle, covers nothing and draws
  // nothing (all counts 0).
  nxFrameStats Draw();

  nxClipper* GetClipper() const { return clipper.get(); }
  // The camera the view draws from: the one lent by SetCamera, else its own.
  nxCamera* GetCamera() const { return camera; }
  // Draws from a camera that the caller owns and keeps alive while the view uses it; the view
  // never deletes it. Its own camera is neither changed nor deleted (it goes with the view), and
  // null returns to it.
  void SetCamera(nxCamera* c);
  nxWorld* GetWorld() const { return world; }
  const nxBox2D& GetBox() const { return box; }
  const nxPolygon2D* GetOutline() const { return outline.get(); }

 private:
  void DropClipper();

  std::unique_ptr<nxClipper> clipper;
  nxDriver3D* driver;
  nxBox2D box;
  std::unique_ptr<nxPolygon2D> outline;
  std::unique_ptr<nxCamera> ownCamera;
  nxCamera* camera;  // ownCamera, or the lent one
  nxWorld* world;
};

#endif
