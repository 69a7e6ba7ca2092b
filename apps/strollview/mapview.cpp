// The wireframe map's items, colour table and camera.
#include "apps/strollview/mapview.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/world.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/system.h"

namespace {

// Draws stored points, lines and polygon outlines as seen from a free camera. nxWireFrame owns the
// items and the colours in two linked lists, and the items only point at their colours. Drawing
// takes the points into camera space, picks one of a colour's 16 precomputed palette indices by
// depth and passes lines to a driver. A polygon must be sized, filled and prepared, in that order,
// before it is drawn. The moves of nxMapView change its own camera only.
int Round(const float v) { return int(std::floor(v + 0.5f)); }

// The origin is subtracted before the matrix is applied; the other order would turn the point
// about the world's origin.
nxVec3 ToCamera(const nxCamera* camera, const nxVec3& p) {
  return camera->GetO2T() * (p - camera->GetOrigin());
}

}  // namespace

int WireFrameShade(const float z) {
  // Rounding after taking off 0.49999 amounts to rounding down with a tiny tolerance. Depth 5.7
  // gives 5, and the integer division makes that shade 2; depth 40 gives 20 and is held at 15, and
  // depths behind the camera end at 0.
  const int index = Round(z - 0.49999f) / 2;
  return index < 0 ? 0 : index > 15 ? 15 : index;
}

void nxWfVertex::Draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) {
  const nxVec3 c = ToCamera(camera, point);
  // Drops points behind the camera and keeps the division below away from zero.
  if (c.z <= 0.01f) return;
  const float q = options.FieldOfView / c.z;
  const float sx = c.x * q + options.FrameShiftX;
  // Camera y grows upwards and screen rows grow downwards, so the row is counted back from the
  // last one.
  const float sy = (options.FrameHeight - 1) - (c.y * q + options.FrameShiftY);
  const float x = float(Round(sx - 0.49999f)), y = float(Round(sy - 0.49999f));
  // The cross reaches 0.1 world units each way, so it shrinks with distance: a field of view of
  // 220 at depth 4 gives q = 55 and r = 5. Below about ten pixels a unit, r is 0.
  const float r = float(Round(0.1f * q - 0.49999f));
  const int shade = color->shade[WireFrameShade(c.z)];
  nxDriver2D* g2d = nullptr;
  if (g3d->GetDriver2D(&g2d) != kOk || !g2d) return;
  g2d->DrawLine(x - r, y - r, x + r, y + r, shade);
  g2d->DrawLine(x + r, y - r, x - r, y + r, shade);
}

void nxWfLine::Draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) {
  const nxVec3 ca = ToCamera(camera, a), cb = ToCamera(camera, b);
  // Takes one shade for the whole line from the mean depth of its ends: 4 and 12 average to 8,
  // which is shade 4.
  g3d->DrawLine(ca, cb, float(options.FieldOfView),
                color->shade[WireFrameShade(0.5f * (ca.z + cb.z))]);
}

void nxWfPolygon::Draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) {
  // The sign of the plane equation at the camera's position tells the side. Seen from behind, the
  // polygon also gets spokes from its corners to its centre in back_color, which add_polygon
  // leaves null and the caller has to set.
  const bool behind = normal * camera->GetOrigin() + d < 0;
  const nxVec3 middle = ToCamera(camera, center);
  const int shade = WireFrameShade(middle.z);
  const float fov = float(options.FieldOfView);
  for (int i = 0; i < num_vertices; i++) {
    const nxVec3 v = ToCamera(camera, vertices[i]);
    const nxVec3 w = ToCamera(camera, vertices[(i + 1) % num_vertices]);
    g3d->DrawLine(v, w, fov, color->shade[shade]);
    if (behind) g3d->DrawLine(v, middle, fov, back_color->shade[shade]);
  }
}

// Replaces the array, so vertices set earlier are lost. A negative count is taken as 0.
void nxWfPolygon::set_num_vertices(const int n) {
  num_vertices = n > 0 ? n : 0;
  vertices.reset(num_vertices ? new nxVec3[num_vertices] : nullptr);
}

void nxWfPolygon::set_vertex(const int index, const nxVec3& point) {
  if (index < 0 || index >= num_vertices) {
    SystemPrintf(kMsgInternalError, "Bad vertex number %d in nxWfPolygon::set_vertex!\n", index);
    return;
  }
  vertices[index] = point;
}

// Sums over every edge, so collinear corners at the start do no harm. The square (0,0,0), (1,0,0),
// (1,1,0), (0,1,0) sums to (0,0,-2), twice its area, and normalizes to (0,0,-1); the reverse
// corner order flips the sign.
void nxWfPolygon::prepare() {
  normal = nxVec3(0, 0, 0);
  if (num_vertices == 0) return;
  nxVec3 low = vertices[0], high = vertices[0];
  for (int i = 0; i < num_vertices; i++) {
    const nxVec3& v = vertices[i];
    const nxVec3& p = vertices[i == 0 ? num_vertices - 1 : i - 1];
    normal.x += (v.y - p.y) * (v.z + p.z);
    normal.y += (v.z - p.z) * (v.x + p.x);
    normal.z += (v.y + p.y) * (v.x - p.x);
    low = nxVec3(std::fmin(low.x, v.x), std::fmin(low.y, v.y), std::fmin(low.z, v.z));
    high = nxVec3(std::fmax(high.x, v.x), std::fmax(high.y, v.y), std::fmax(high.z, v.z));
  }
  float length = normal.Norm();
  // A polygon without area would otherwise divide by zero.
  if (length < 1e-6f) length = 1e-6f;
  normal = normal / length;
  d = -(normal * vertices[0]);
  // This is the middle of the bounding box, not the mean of the vertices, so extra vertices along
  // one edge do not pull it over.
  center = (low + high) * 0.5f;
}

nxWireFrame::nxWireFrame(nxTextureManager* manager) : texture_manager(manager) {
  white = get_color(255, 255, 255);
  red = get_color(255, 0, 0);
  green = get_color(0, 255, 0);
  blue = get_color(0, 0, 255);
  yellow = get_color(255, 255, 0);
}

nxWireFrame::~nxWireFrame() {
  // Items go first because they hold plain pointers to the colours.
  clear();
  // One at a time: a long chain of owners would otherwise be freed by recursion.
  while (colors) colors = std::move(colors->next);
}

nxWfColor* nxWireFrame::find_color(const int r, const int g, const int b) const {
  for (nxWfColor* c = colors.get(); c; c = c->next.get())
    if (c->r == r && c->g == g && c->b == b) return c;
  return nullptr;
}

// Reuses an existing entry, so the 16 palette lookups happen once per colour. Without a texture
// manager all shades are index 0.
nxWfColor* nxWireFrame::get_color(const int r, const int g, const int b) {
  if (nxWfColor* const found = find_color(r, g, b)) return found;
  std::unique_ptr<nxWfColor> c(new nxWfColor{std::move(colors), r, g, b, {}});
  for (int i = 0; i < 16; i++) {
    int index = 0;
    // Multiplying before dividing keeps the integer steps: 255 stays 255 at shade 0 and becomes
    // 255 * 5 / 20 = 63 at shade 15.
    if (texture_manager)
      texture_manager->FindRGB(r * (20 - i) / 20, g * (20 - i) / 20, b * (20 - i) / 20, &index);
    c->shade[i] = index;
  }
  colors = std::move(c);
  return colors.get();
}

template <typename Item>
Item* nxWireFrame::Push(std::unique_ptr<Item> item) {
  // The plain pointer is taken first because item is empty once the list owns it. Callers may use
  // the result until clear() frees it.
  Item* const added = item.get();
  added->color = white;
  added->next = std::move(items);
  if (added->next) added->next->prev = added;
  items = std::move(item);
  count++;
  return added;
}

nxWfPolygon* nxWireFrame::add_polygon() { return Push(std::make_unique<nxWfPolygon>()); }

nxWfVertex* nxWireFrame::add_vertex(const nxVec3& point) {
  nxWfVertex* const vertex = Push(std::make_unique<nxWfVertex>());
  vertex->point = point;
  return vertex;
}

nxWfLine* nxWireFrame::add_line(const nxVec3& a, const nxVec3& b) {
  nxWfLine* const line = Push(std::make_unique<nxWfLine>());
  line->a = a;
  line->b = b;
  return line;
}

// Pointers from the add methods are invalid after this; the colours stay.
void nxWireFrame::clear() {
  // One at a time, as with the colours.
  while (items) items = std::move(items->next);
  count = 0;
}

void nxWireFrame::draw(nxDriver3D* g3d, nxCamera* camera, const nxEngineOptions& options) {
  for (nxMapItem* item = items.get(); item; item = item->next.get())
    item->Draw(g3d, camera, options);
}

// The callback must not free the item it is given, since its next link is read afterwards.
void nxWireFrame::for_each(void (*function)(nxMapItem*, void*), void* data) {
  for (nxMapItem* item = items.get(); item; item = item->next.get()) function(item, data);
}

nxMapView::nxMapView(nxTextureManager* manager)
    : wireframe(new nxWireFrame(manager)), camera(new nxCamera()) {}

// Defined here because the header only declares nxCamera, and unique_ptr needs the complete type
// to delete it.
nxMapView::~nxMapView() = default;

namespace {

// Slow wins when both flags are set.
float Factor(float speed, bool slow, bool fast, float slowFactor, float normal, float quick) {
  return speed * (slow ? slowFactor : fast ? quick : normal);
}

}  // namespace

void nxMapView::Forward(float speed, bool slow, bool fast) {
  const float f = Factor(speed, slow, fast, 0.01f, 0.6f, 1.2f);
  // The step is along the camera's own z axis, turned into world space: speed 2 with fast moves
  // 2.4 units the way the camera looks.
  camera->SetOrigin(camera->GetOrigin() + camera->GetT2O() * nxVec3(0, 0, f));
}

void nxMapView::Backward(float speed, bool slow, bool fast) {
  const float f = Factor(speed, slow, fast, 0.01f, 0.6f, 1.2f);
  camera->SetOrigin(camera->GetOrigin() + camera->GetT2O() * nxVec3(0, 0, -f));
}

void nxMapView::RotateLeft(float speed, bool slow, bool fast) {
  // Left and right turns share their factors and differ in the sign of the axis, so equal
  // arguments give opposite turns.
  camera->RotateThis(nxVec3(0, -1, 0), Factor(speed, slow, fast, 0.005f, 0.1f, 0.2f));
}

void nxMapView::RotateRight(float speed, bool slow, bool fast) {
  camera->RotateThis(nxVec3(0, 1, 0), Factor(speed, slow, fast, 0.005f, 0.1f, 0.2f));
}

void nxMapView::RotateLeftX(float speed, bool slow, bool fast) {
  camera->RotateThis(nxVec3(1, 0, 0), Factor(speed, slow, fast, 0.005f, 0.1f, 0.2f));
}

void nxMapView::RotateRightX(float speed, bool slow, bool fast) {
  camera->RotateThis(nxVec3(-1, 0, 0), Factor(speed, slow, fast, 0.005f, 0.1f, 0.2f));
}
