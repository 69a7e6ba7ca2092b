// One frame of the walk demo: the view, the debugging overlays, the text overlays, the logo
// and the console; the world-walk callbacks for picking, overlays and the visibility dump; the
// screenshot and the performance test.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "apps/strollview/strollview.h"
#include "apps/strollview/console.h"
#include "apps/strollview/mapview.h"
#include "demokit/debugdump.h"
#include "demokit/pcxwriter.h"
#include "demokit/simpleconsole.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "engine/texturepixmap.h"
#include "engine/world.h"
#include "geom/frustrum.h"
#include "geom/math2d.h"
#include "geom/polygon2d.h"
#include "loader/script.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/framesize.h"
#include "system/iface/texturemanager.h"
#include "system/system.h"

namespace {

// What a picking walk looks for, and the polygon whose outline the walk hands over next.
struct PickWalk {
  Strollview* app;
  nxVec2 point;  // in the frame, y upward
  nxPolygon3D* polygon;
};

// An overlay walk draws every edge and light, or (highlightOnly) the highlighted polygon and
// the selected light only.
struct OverlayWalk {
  Strollview* app;
  bool highlightOnly;
  nxPolygon3D* polygon;  // the polygon whose outline the walk hands over next
};

// The depth of the visibility dump: one more in each sector or thing the walk enters.
struct DumpWalk {
  int level;
};

int Round(const float v) { return int(std::floor(v + 0.5f)); }

int FindColor(nxDriver3D* g3d, int r, int g, int b) {
  nxTextureManager* manager = nullptr;
  int color = 0;
  if (g3d->GetTextureManager(&manager) == kOk && manager) manager->FindRGB(r, g, b, &color);
  return color;
}

// A light's centre on the screen (x from the left, y upward); false when it is behind the view.
bool ProjectLight(nxRenderView* view, const nxLight* light, int& sx, int& sy, float& z) {
  const nxVec3 p = view->GetO2T() * (light->GetCenter() - view->GetOrigin());
  if (p.z <= 0.01f) return false;
  const nxEngineOptions& options = view->GetOptions();
  sx = Round(p.x * options.FieldOfView / p.z + options.FrameShiftX - 0.49999f);
  sy = Round(p.y * options.FieldOfView / p.z + options.FrameShiftY - 0.49999f);
  z = p.z;
  return true;
}

// The projected outline as a polygon of its own, in the winding a point test expects.
void CopyOutline(nxRenderView* view, const nxPolygon2D* source, nxPolygon2D& out) {
  const int n = source->GetNumVertices();
  for (int i = 0; i < n; i++) out.AddVertex(source->GetVertex(view->IsMirrored() ? n - 1 - i : i));
}

void PickCallback(nxRenderView* view, const int kind, void* object) {
  PickWalk& walk = *static_cast<PickWalk*>(view->GetCallbackData());
  Strollview* const app = walk.app;
  const nxVec2& pickPoint = walk.point;
  nxPolygon3D*& pickPolygon = walk.polygon;
  if (kind == kCallbackPolygon) {
    pickPolygon = static_cast<nxPolygon3D*>(object);
  } else if (kind == kCallbackPolygon2D && pickPolygon) {
    nxPolygon2D outline;
    CopyOutline(view, static_cast<nxPolygon2D*>(object), outline);
    if (PointInPolygon2D(pickPoint, outline.GetVertices(), outline.GetNumVertices(),
                         outline.GetBoundingBox()) < 0)
      return;
    const char* const parent = pickPolygon->GetParent() ? pickPolygon->GetParent()->GetName() : 0;
    SystemPrintf(kMsgDebug0, "Hit polygon '%s/%s'\n", parent ? parent : "",
                 pickPolygon->GetName() ? pickPolygon->GetName() : "");
    nxDebugDump::DumpPolygon2D(&outline, "nxPolygon2D");
    nxDebugDump::DumpPolygon(pickPolygon);
    if (!pickPolygon->GetPortal())
      app->hilight = app->hilight == pickPolygon ? nullptr : pickPolygon;
  } else if (kind == kCallbackSector) {
    nxSector* const sector = static_cast<nxSector*>(object);
    for (int i = 0; i < sector->GetNumLights(); i++) {
      nxStatLight* const light = sector->GetLight(i);
      int sx, sy;
      float z;
      if (!ProjectLight(view, light, sx, sy, z)) continue;
      if (std::fabs(pickPoint.x - sx) >= 5.0f || std::fabs(pickPoint.y - sy) >= 5.0f) continue;
      app->selected = app->selected == light ? nullptr : light;
      const nxVec3& c = light->GetCenter();
      const char* const name = sector->GetName() ? sector->GetName() : "";
      SystemPrintf(kMsgConsole, "Selected light %s/(%f,%f,%f).\n", name, c.x, c.y, c.z);
      SystemPrintf(kMsgDebug0, "Selected light %s/(%f,%f,%f).\n", name, c.x, c.y, c.z);
    }
  }
}

void OverlayCallback(nxRenderView* view, const int kind, void* object) {
  OverlayWalk& walk = *static_cast<OverlayWalk*>(view->GetCallbackData());
  Strollview* const app = walk.app;
  const bool highlightOnly = walk.highlightOnly;
  nxPolygon3D*& overlayPolygon = walk.polygon;
  nxDriver3D* const g3d = app->driver3D;
  nxDriver2D* const g2d = app->driver2D;
  const int line = highlightOnly ? FindColor(g3d, 255, 255, 0) : FindColor(g3d, 255, 255, 255);
  if (kind == kCallbackPolygon) {
    overlayPolygon = static_cast<nxPolygon3D*>(object);
  } else if (kind == kCallbackPolygon2D) {
    if (!highlightOnly || (overlayPolygon && overlayPolygon == app->hilight))
      Draw(*static_cast<nxPolygon2D*>(object), g2d, line, view->GetOptions());
  } else if (kind == kCallbackSector) {
    nxSector* const sector = static_cast<nxSector*>(object);
    const int red = FindColor(g3d, 255, 0, 0);
    for (int i = 0; i < sector->GetNumLights(); i++) {
      nxStatLight* const light = sector->GetLight(i);
      if (highlightOnly && light != app->selected) continue;
      int sx, sy;
      float z;
      if (!ProjectLight(view, light, sx, sy, z)) continue;
      const nxEngineOptions& options = view->GetOptions();
      const float x = float(sx), y = float(options.FrameHeight - (sy + 1));
      const float r = float(Round(0.3f * options.FieldOfView / z - 0.49999f));
      g2d->DrawLine(x - r, y - r, x + r, y + r, line);
      g2d->DrawLine(x - r, y + r, x + r, y - r, line);
      g2d->DrawLine(x - 2, y, x + 2, y, red);
      g2d->DrawLine(x, y - 2, x, y + 2, red);
    }
  }
  // Sprite outlines (kind 3) are drawn here once the engine draws sprites.
}

// Collects what the walker's view finds visible into the map's wireframe (the data).
void MapCallback(nxRenderView* view, const int kind, void* object) {
  nxWireFrame* const wireframe = static_cast<nxWireFrame*>(view->GetCallbackData());
  if (kind == kCallbackPolygon) {
    nxPolygon3D* const polygon = static_cast<nxPolygon3D*>(object);
    nxWfPolygon* const item = wireframe->add_polygon();
    item->back_color = wireframe->yellow;
    item->set_num_vertices(polygon->GetNumVertices());
    for (int i = 0; i < polygon->GetNumVertices(); i++) item->set_vertex(i, polygon->Vwor(i));
    item->prepare();
  } else if (kind == kCallbackSector) {
    nxSector* const sector = static_cast<nxSector*>(object);
    for (int i = 0; i < sector->GetNumLights(); i++)
      wireframe->add_vertex(sector->GetLight(i)->GetCenter())->color = wireframe->red;
  }
}

void FrustumCallback(nxShineContext* context, const int, void*) {
  Strollview* const app = static_cast<Strollview*>(context->callbackData);
  const nxFrustrum* const frustum = context->frustum;
  if (!frustum || frustum->GetNumVertices() < 1) return;
  const nxCamera* const camera = app->view->GetCamera();
  const nxVec3& apex = frustum->GetOrigin();
  const nxVec3 a = camera->Other2This(apex);
  const float fov = float(context->options->FieldOfView);
  const int red = FindColor(app->driver3D, 255, 0, 0);
  const int white = FindColor(app->driver3D, 255, 255, 255);
  const int n = frustum->GetNumVertices();
  for (int i = 0; i < n; i++) {
    const nxVec3 v1 = camera->Other2This(apex + frustum->GetVertex(i));
    const nxVec3 v2 = camera->Other2This(apex + frustum->GetVertex((i + 1) % n));
    app->driver3D->DrawLine(a, v1, fov, red);
    app->driver3D->DrawLine(a, v2, fov, red);
    app->driver3D->DrawLine(v1, v2, fov, white);
  }
}

// "%03d" and as many blanks as the level, for the visibility dump.
void DumpPrefix(const int level, char* prefix, const int size) {
  int blanks = level < 0 ? 0 : level > 254 ? 254 : level;
  if (blanks > size - 1) blanks = size - 1;
  std::memset(prefix, ' ', size_t(blanks));
  prefix[blanks] = 0;
}

void DumpVertices(nxRenderView* view, nxPolygonSet* set, const int level) {
  char prefix[256];
  DumpPrefix(level, prefix, sizeof(prefix));
  const nxVec3* const world = set->GetWorldVertices();
  for (int i = 0; i < set->GetNumVertices(); i++) {
    const nxVec3 cam = view->Other2This(world[i]);
    SystemPrintf(kMsgDebug0, "%03d%s   | %d: wor=(%f,%f,%f) cam=(%f,%f,%f)\n", level, prefix, i,
                 world[i].x, world[i].y, world[i].z, cam.x, cam.y, cam.z);
  }
}

const char* NameOf(const char* name) { return name ? name : "(NULL)"; }

void DumpVisCallback(nxRenderView* view, const int kind, void* object) {
  int& dumpLevel = static_cast<DumpWalk*>(view->GetCallbackData())->level;
  char prefix[256];
  DumpPrefix(dumpLevel, prefix, sizeof(prefix));
  switch (kind) {
  case kCallbackPolygon: {
    nxPolygon3D* const polygon = static_cast<nxPolygon3D*>(object);
    nxPolygonSet* const parent = polygon->GetParent();
    SystemPrintf(kMsgDebug0, "%03d%sPolygon '%s/%s' ------\n", dumpLevel, prefix,
                 NameOf(parent ? parent->GetName() : nullptr), NameOf(polygon->GetName()));
    if (polygon->GetPortal())
      SystemPrintf(kMsgDebug0, "%03d%s   | Polygon has a portal.\n", dumpLevel, prefix);
    if (!parent) break;
    const nxVec3* const world = parent->GetWorldVertices();
    for (int i = 0; i < polygon->GetNumVertices(); i++) {
      const nxVec3& w = world[polygon->GetVertexIndex(i)];
      const nxVec3 cam = view->Other2This(w);
      SystemPrintf(kMsgDebug0, "%03d%s   | %d: wor=(%f,%f,%f) cam=(%f,%f,%f)\n", dumpLevel, prefix,
                   i, w.x, w.y, w.z, cam.x, cam.y, cam.z);
    }
    break;
  }
  case kCallbackPolygon2D: {
    const nxPolygon2D* const outline = static_cast<nxPolygon2D*>(object);
    SystemPrintf(kMsgDebug0, "%03d%s2D Polygon ------\n", dumpLevel, prefix);
    for (int i = 0; i < outline->GetNumVertices(); i++)
      SystemPrintf(kMsgDebug0, "%03d%s   | %d: persp=(%f,%f)\n", dumpLevel, prefix, i,
                   outline->GetVertex(i).x, outline->GetVertex(i).y);
    break;
  }
  case kCallbackSector:
  case kCallbackThing: {
    nxPolygonSet* const set = static_cast<nxPolygonSet*>(object);
    SystemPrintf(kMsgDebug0, "%03d%s BEGIN %s '%s' ------------\n", dumpLevel, prefix,
                 kind == kCallbackSector ? "Sector" : "Thing", NameOf(set->GetName()));
    DumpVertices(view, set, dumpLevel + 1);
    dumpLevel++;
    break;
  }
  case kCallbackSectorEnd:
  case kCallbackThingEnd: {
    nxPolygonSet* const set = static_cast<nxPolygonSet*>(object);
    SystemPrintf(kMsgDebug0, "%03d%sEXIT %s '%s' ------------\n", dumpLevel, prefix,
                 kind == kCallbackSectorEnd ? "Sector" : "Thing", NameOf(set->GetName()));
    dumpLevel--;
    break;
  }
  default: break;
  }
}

}  // namespace

void Strollview::ProbeAndPick(const int x, const int y) {
  nxCamera* const camera = view->GetCamera();
  uint32_t* entry = nullptr;
  if (driver3D->GetZBufPoint(x, y, &entry) == kOk && entry && *entry != 0) {
    // The z-buffer holds inverse depth with 24 fraction bits; 0 (nothing drawn) is skipped.
    const uint32_t z = *entry;
    const float camZ = 16777216.0f / float(z);
    const int fov = world->options.FieldOfView;
    const nxVec3 cam(float(x - FrameWidth / 2) * camZ / fov,
                     float(FrameHeight - (y + 1) - FrameHeight / 2) * camZ / fov, camZ);
    const nxVec3 w = camera->This2Other(cam);
    // A note for whoever reads the debug file; the console keeps to what the pick found.
    SystemPrintf(kMsgDebug0, "LMB down : z_buf=%ld cam:(%f,%f,%f) world:(%f,%f,%f)\n", long(z),
                 cam.x, cam.y, cam.z, w.x, w.y, w.z);
  }
  PickWalk walk = {this, nxVec2(float(x), float(FrameHeight - y)), nullptr};
  world->DrawFunc(driver3D, camera, view->GetClipper(), PickCallback, &walk);
}

void Strollview::DumpVisibility() {
  static const char kSeparator[] =
      "====================================================================\n";
  DumpWalk walk = {0};
  SystemPrintf(kMsgDebug0, "%s", kSeparator);
  world->DrawFunc(driver3D, view->GetCamera(), view->GetClipper(), DumpVisCallback, &walk);
  SystemPrintf(kMsgDebug0, "%s", kSeparator);
}

void Strollview::DrawZBuffer() {
  int bytes = 1;
  driver2DInfo->GetPixelBytes(&bytes);
  for (int y = 0; y < FrameHeight; y++) {
    uint8_t* pixels = nullptr;
    uint32_t* depths = nullptr;
    if (driver2D->GetPixelAt(0, y, &pixels) != kOk || !pixels) continue;
    if (driver3D->GetZBufPoint(0, y, &depths) != kOk || !depths) continue;
    for (int x = 0; x < FrameWidth; x++) {
      if (bytes == 4) {
        const uint32_t v = depths[x] >> 10;
        std::memcpy(pixels + 4 * x, &v, 4);
      } else if (bytes == 2) {
        const uint16_t v = uint16_t(depths[x] >> 13);
        std::memcpy(pixels + 2 * x, &v, 2);
      } else {
        pixels[x] = uint8_t(depths[x] >> 16);
      }
    }
  }
}

void Strollview::DrawFrame(const int elapsedTime, const int currentTime) {
  (void)elapsedTime;
  nxSimpleConsole* const simpleConsole = GetSimpleConsole();
  if (fclear || map_mode == 2) {
    if (driver3D->BeginDraw(kDraw2D) != kOk) return;
    driver2D->Clear(map_mode == 2 ? 0 : 255);
  }
  if (!ConsoleActive() || simpleConsole->GetTransparency()) {
    if (driver3D->BeginDraw(kDraw3D) != kOk) return;
    world->AdvanceSpriteFrames(currentTime);
    StepActors();
    if (map_mode != 2) view->Draw();
  }
  if (driver3D->BeginDraw(kDraw2D) != kOk) return;
  nxCamera* const camera = view->GetCamera();
  if (map_mode) {
    map_view->wireframe->clear();
    world->DrawFunc(driver3D, camera, view->GetClipper(), MapCallback, map_view->wireframe.get());
    map_view->wireframe->draw(driver3D, map_view->camera.get(), world->options);
  } else {
    if (zbuf) DrawZBuffer();
    if (do_edges) {
      OverlayWalk walk = {this, false, nullptr};
      world->DrawFunc(driver3D, camera, view->GetClipper(), OverlayCallback, &walk);
    }
    if (hilight || selected) {
      OverlayWalk walk = {this, true, nullptr};
      world->DrawFunc(driver3D, camera, view->GetClipper(), OverlayCallback, &walk);
    }
    if (frustrum && selected) selected->LightingFunc(world.get(), FrustumCallback, this);
  }
  simpleConsole->Draw(nullptr);
  if (!ConsoleActive()) {
    const int foreground = simpleConsole->GetForegroundColor();
    // The bottom lines stand wholly in the frame, their shadows included: text is written from
    // its top, so the row is the text's height (and a margin) above the bottom edge; the
    // right-hand line ends 10 pixels from the right edge however long it is.
    const int font = simpleConsole->GetFont();
    int textHeight = 0;
    driver2DInfo->GetTextHeight(&textHeight, font);
    const int bottom = FrameHeight - textHeight - 4;
    if (fps) {
      WriteText2D(11, bottom + 1, 0, -1, "FPS=%f", frame_rate);
      WriteText2D(10, bottom, foreground, -1, "FPS=%f", frame_rate);
    }
    char text[nxSimpleConsole::kLineSize] = "";
    if (stats) {
      // The counts of the last frame drawn and of the walks over it since.
      const nxFrameStats& counts = world->GetFrameStats();
      std::snprintf(text, sizeof(text), "pc=%d pd=%d po=%d pa=%d pr=%d", counts.polygonsConsidered,
                    counts.polygonsDrawn, counts.portalsDrawn, counts.cbufferAccepted,
                    counts.cbufferRejected);
    } else if (coordshow) {
      const nxVec3& p = camera->GetOrigin();
      const char* const name = camera->GetSector() ? camera->GetSector()->GetName() : nullptr;
      std::snprintf(text, sizeof(text), "%2.2f,%2.2f,%2.2f: %s", p.x, p.y, p.z, name ? name : "");
    }
    if (*text) {
      int textWidth = 0;
      driver2DInfo->GetTextWidth(&textWidth, font, text);
      const int x = FrameWidth - textWidth - 10;
      driver2D->Write(x + 1, bottom + 1, 0, -1, text);
      driver2D->Write(x, bottom, foreground, -1, text);
    }
    if (logo) {
      // The logo is made for the default frame and scaled with the frame from there.
      const int width = FrameWidth * logo->GetWidth() / kDefaultFrameSize.width;
      const int height = FrameHeight * logo->GetHeight() / kDefaultFrameSize.height;
      // The whole logo, in the top right corner.
      logo->Draw(driver2D, FrameWidth - width - 2, 2, width, height);
    }
  }
  driver3D->FinishDraw();
  driver3D->Print(nullptr);
}

void Strollview::Capture() {
  // A screenshot that is not taken says why on the console itself; the walk goes on either way.
  (void)CapturePCX(driver3D, driver2D, driver2DInfo);
}

void Strollview::PerfTest() {
  perftest_busy = true;
  SystemPrintf(kMsgConsole, "Performance test busy...\n");
  // Timed on the machine's clock; under the stepped clock of a script every frame is one step.
  const int start = SystemGetRealTime();
  const bool stepped = SystemFrameClockOn();
  int previous = stepped ? SystemGetTime() : start;
  for (int i = 0; i < 100; i++) {
    if (script_runner) script_runner->StepRunningScripts();
    if (stepped) SystemAdvanceFrameClock();
    const int now = stepped ? SystemGetTime() : SystemGetRealTime();
    DrawFrame(now - previous, now);
    previous = now;
  }
  int total = SystemGetRealTime() - start;
  if (total < 1) total = 1;  // a frame rate past 100000 reads as 100000, not as infinity
  SystemPrintf(kMsgConsole, "%f secs to render 100 frames: %f fps\n", total / 1000.0,
               100000.0 / total);
  SystemPrintf(kMsgDebug0, "%f secs to render 100 frames: %f fps\n", total / 1000.0,
               100000.0 / total);
  frameCount = 1;
  lastMeasureTime = -1;
  perftest_busy = false;
}
