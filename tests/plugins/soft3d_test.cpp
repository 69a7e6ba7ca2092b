// The software graphics driver, loaded as a plug-in and drawing off-screen; pixels are read
// back from its frame buffer.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "../../plugins/soft3d/classid.h"
#include "geom/vector3.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/driveroptions.h"
#include "system/iface/drivertexture.h"
#include "system/iface/eventwait.h"
#include "system/iface/os2windowcallback.h"
#include "system/iface/pluginfactory.h"
#include "system/iface/systeminterface.h"
#include "system/iface/texturemanager.h"

#include "soft3d_scene.h"
#include "testkit/scratch.h"

namespace {

// The system side a driver talks to: configuration, messages and the window callback.
class FakeSystem : public nxSystemInterface {
 public:
  struct Key {
    int scanCode;
    bool down;
  };
  struct Mouse {
    int button;
    bool down;
    int x, y, modifiers;
  };

  int width = 64, height = 48, depth = 8;
  bool fullScreen = false;
  bool systemCursor = true;
  std::map<std::string, std::string> config;  // "Section/KEY" -> value
  std::vector<std::string> printed;
  std::vector<Key> keys;
  std::vector<Mouse> mice;
  std::vector<bool> focus;
  bool shutdown = false;
  int refs = 0;

  FakeSystem() : callback(this) {}

  nxResult QueryInterface(const nxIID& iid, void** out) override {
    *out = nullptr;
    if (iid == IID_nxOS2WindowCallback) *out = &callback;
    else if (iid == IID_nxBase || iid == IID_nxSystemInterface) *out = this;
    else return kENointerface;
    ++refs;
    return kOk;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  nxResult GetWidth(int* w) override { return *w = width, kOk; }
  nxResult GetHeight(int* h) override { return *h = height, kOk; }
  nxResult GetFullScreen(bool* f) override { return *f = fullScreen, kOk; }
  nxResult GetDepth(int* d) override { return *d = depth, kOk; }
  nxResult GetSubsystem(int, void** out) override { return *out = nullptr, kEFail; }
  nxResult Print(nxMessageType, const char* text) override {
    printed.push_back(text);
    return kOk;
  }
  nxResult FOpen(const char* name, const char* mode, FILE** f) override {
    *f = std::fopen(name, mode);
    return kOk;
  }
  nxResult FClose(FILE* f) override { return std::fclose(f), kOk; }
  nxResult GetTime(int* t) override { return *t = 0, kOk; }
  nxResult Shutdown() override { return shutdown = true, kOk; }
  nxResult IsShutdown(bool* s) override { return *s = shutdown, kOk; }
  nxResult ConfigGetInt(const char* section, const char* key, int* value, int def) override {
    const std::string* v = Find(section, key);
    *value = v ? std::atoi(v->c_str()) : def;
    return kOk;
  }
  nxResult ConfigGetStr(const char* section, const char* key, const char** value,
                        const char* def) override {
    const std::string* v = Find(section, key);
    *value = v ? v->c_str() : def;
    return kOk;
  }
  nxResult ConfigGetYesNo(const char* section, const char* key, bool* value, bool def) override {
    const std::string* v = Find(section, key);
    *value = v ? (*v == "yes") : def;
    return kOk;
  }
  nxResult QueueKeyEvent(int, bool) override { return kOk; }
  nxResult QueueMouseEvent(int, bool, int, int, int) override { return kOk; }

 private:
  class Callback : public nxOS2WindowCallback {
   public:
    explicit Callback(FakeSystem* owner) : s(owner) {}
    nxResult QueryInterface(const nxIID& iid, void** out) override {
      return s->QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return s->AddRef(); }
    uint32_t Release() override { return s->Release(); }
    nxResult GetWindowSettings(int* x, int* y, int* w, int* h, bool* sys) override {
      *x = *y = kWindowCentered;
      *w = *h = -1;
      *sys = s->systemCursor;
      return kOk;
    }
    nxResult KeyEvent(uint8_t code, bool down) override {
      s->keys.push_back({code, down});
      return kOk;
    }
    nxResult MouseEvent(int button, bool down, int x, int y, int modifiers) override {
      s->mice.push_back({button, down, x, y, modifiers});
      return kOk;
    }
    nxResult FocusEvent(bool gained) override {
      s->focus.push_back(gained);
      return kOk;
    }
    nxResult Shutdown() override { return s->Shutdown(); }

   private:
    FakeSystem* s;
  };

  const std::string* Find(const char* section, const char* key) const {
    const auto it = config.find(std::string(section) + "/" + key);
    return it == config.end() ? nullptr : &it->second;
  }

  Callback callback;
};

using soft3d::Factory;

// A driver opened off-screen on a fake system.
class Driver : public soft3d::DriverHandles {
 public:
  explicit Driver(FakeSystem& fakeSystem, const bool headless = true)
      : DriverHandles(Headless(fakeSystem, headless)), system(fakeSystem) {}
  bool Open() {
    return d3 && d3->Initialize() == kOk && d3->Open("soft3d test") == kOk &&
           d3->BeginDraw(kDraw2D) == kOk;
  }
  uint32_t Pixel(const int x, const int y) const {
    uint8_t* p = nullptr;
    if (d2->GetPixelAt(x, y, &p) != kOk || !p) return 0xDEADBEEF;
    if (Bytes() == 1) return *p;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  int Color(const int r, const int g, const int b) const {
    int c = -1;
    tm->FindRGB(r, g, b, &c);
    return c;
  }
  nxDriverTexture* Texture(const int w, const int h, const std::vector<uint32_t>& rgb) {
    return Register(w, h, rgb, 255, false, true);
  }
  // The rows of the frame as characters: '#' where the pixel has colour c, '.' elsewhere.
  std::string Picture(const int x0, const int y0, const int w, const int h,
                      const uint32_t c) const {
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) s += Pixel(x, y) == c ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  int Count(const uint32_t c) const {
    int n = 0;
    for (int y = 0; y < system.height; ++y)
      for (int x = 0; x < system.width; ++x) n += Pixel(x, y) == c;
    return n;
  }

 private:
  // The configuration is set before the driver is made, since it reads it then.
  static FakeSystem* Headless(FakeSystem& system, const bool headless) {
    if (headless) system.config["VideoDriver/HEADLESS"] = "yes";
    return &system;
  }

  FakeSystem& system;
};

// Every drawing test runs at 8 bits with a palette and at 32 bits.
class Soft3DDraw : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    system.depth = GetParam();
    driver = std::make_unique<Driver>(system);
    ASSERT_TRUE(driver->Open());
    ASSERT_EQ(GetParam() == 8 ? 1 : 4, driver->Bytes());
    black = driver->Color(0, 0, 0);
    white = driver->Color(255, 255, 255);
    red = driver->Color(255, 0, 0);
    blue = driver->Color(0, 0, 255);
    ASSERT_NE(white, black);
    ASSERT_NE(red, blue);
    D2()->Clear(black);
  }
  nxDriver2D* D2() { return driver->d2; }

  FakeSystem system;
  std::unique_ptr<Driver> driver;
  int black = 0, white = 0, red = 0, blue = 0;
};

INSTANTIATE_TEST_SUITE_P(Depths, Soft3DDraw, ::testing::Values(8, 32),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "Bits" + std::to_string(i.param);
                         });

TEST_P(Soft3DDraw, BoxesFillTheirRectangleClippedToTheFrame) {
  D2()->DrawBox(2, 1, 3, 2, white);
  EXPECT_EQ(
      ".......\n"
      "..###..\n"
      "..###..\n"
      ".......\n",
      driver->Picture(0, 0, 7, 4, white));
  // Boxes reaching past every edge, and sizes whose ends overflow an int.
  D2()->Clear(black);
  D2()->DrawBox(-10, -10, 12, 11, red);
  D2()->DrawBox(60, 45, 1000000, 1000000, blue);
  D2()->DrawBox(62, 0, 2147483647, 1, blue);
  D2()->DrawBox(5, 5, 0, 4, white);
  D2()->DrawBox(5, 5, -3, 4, white);
  EXPECT_EQ(2 * 1, driver->Count(red));
  EXPECT_EQ(4 * 3 + 2, driver->Count(blue));
  EXPECT_EQ(0, driver->Count(white));
}

TEST_P(Soft3DDraw, ClipRectangleLimitsEveryPrimitive) {
  D2()->SetClipRect(2, 2, 5, 4);
  int a, b, c, d;
  D2()->GetClipRect(&a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{2, 2, 5, 4}), (std::vector<int>{a, b, c, d}));
  D2()->DrawBox(0, 0, 10, 10, white);
  D2()->DrawLine(0, 5, 9, 5, white);  // below the clip
  D2()->DrawPixel(5, 2, white);       // maximum is exclusive
  EXPECT_EQ(
      "......\n"
      "......\n"
      "..###.\n"
      "..###.\n"
      "......\n"
      "......\n",
      driver->Picture(0, 0, 6, 6, white));
  // A clip rectangle beyond the frame is held to the frame.
  D2()->SetClipRect(-5, -5, 1000, 1000);
  D2()->GetClipRect(&a, &b, &c, &d);
  EXPECT_EQ((std::vector<int>{0, 0, system.width, system.height}), (std::vector<int>{a, b, c, d}));
  D2()->Clear(red);
  EXPECT_EQ(system.width * system.height, driver->Count(red)) << "Clear ignores the clip";
}

TEST_P(Soft3DDraw, LinesIncludeBothEndsAndAreClipped) {
  D2()->DrawLine(1, 1, 5, 1, white);
  D2()->DrawLine(0, 2, 0, 4, white);
  D2()->DrawLine(2, 3, 4, 5, white);
  EXPECT_EQ(
      ".......\n"
      ".#####.\n"
      "#......\n"
      "#.#....\n"
      "#..#...\n"
      "....#..\n"
      ".......\n",
      driver->Picture(0, 0, 7, 7, white));

  D2()->Clear(black);
  // Far off-screen ends are clipped to the frame; lines wholly outside or not finite draw
  // nothing.
  D2()->DrawLine(-1e9f, 10, 1e9f, 10, red);
  EXPECT_EQ(system.width, driver->Count(red));
  D2()->DrawLine(-5, -5, -1, 100, blue);
  D2()->DrawLine(NAN, 1, 5, 5, blue);
  D2()->DrawLine(1, 1, INFINITY, 5, blue);
  EXPECT_EQ(0, driver->Count(blue));

  float x1 = -10, y1 = 5, x2 = 30, y2 = 5;
  EXPECT_NE(0, D2()->ClipLine(&x1, &y1, &x2, &y2, 0, 0, 20, 20));
  EXPECT_FLOAT_EQ(0, x1);
  EXPECT_FLOAT_EQ(20, x2);
  x1 = -10, y1 = -10, x2 = -1, y2 = 30;
  EXPECT_EQ(0, D2()->ClipLine(&x1, &y1, &x2, &y2, 0, 0, 20, 20));
  // Ends beyond a corner: the clipped ends stay on the line, and a line that only passes the
  // corner outside is not drawn at all.
  x1 = -20, y1 = 30, x2 = 30, y2 = -20;
  EXPECT_NE(0, D2()->ClipLine(&x1, &y1, &x2, &y2, 0, 0, 20, 20));
  EXPECT_FLOAT_EQ(0, x1);
  EXPECT_FLOAT_EQ(10, y1);
  EXPECT_FLOAT_EQ(10, x2);
  EXPECT_FLOAT_EQ(0, y2);
  x1 = -20, y1 = 5, x2 = 5, y2 = -20;
  EXPECT_EQ(0, D2()->ClipLine(&x1, &y1, &x2, &y2, 0, 0, 20, 20));
  D2()->DrawLine(-20, 5, 5, -20, blue);
  EXPECT_EQ(0, driver->Count(blue));
}

TEST_P(Soft3DDraw, PointsOutsideTheFrameAreDropped) {
  const int points[][2] = {{0, 0}, {63, 47}, {-1, 0}, {0, -1}, {64, 0}, {0, 48}, {-100000, 3}};
  for (const auto& p : points) D2()->DrawPixel(p[0], p[1], white);
  EXPECT_EQ(2, driver->Count(white));
  EXPECT_EQ(static_cast<uint32_t>(white), driver->Pixel(63, 47));
}

TEST_P(Soft3DDraw, TextDrawsInItsBoxWithOptionalBackground) {
  for (const int font : {0, 4, 6}) {
    SCOPED_TRACE(font);
    D2()->Clear(black);
    D2()->SetFontID(font);
    int current = -1;
    driver->info->GetFontID(&current);
    EXPECT_EQ(font, current);
    int w = 0, h = 0, wa = 0, wb = 0, wEmpty = -1;
    driver->info->GetTextWidth(&w, font, "Hi");
    driver->info->GetTextWidth(&wa, font, "H");
    driver->info->GetTextWidth(&wb, font, "i");
    driver->info->GetTextWidth(&wEmpty, font, "");
    driver->info->GetTextHeight(&h, font);
    EXPECT_GT(h, 4);
    EXPECT_EQ(wa + wb, w);
    EXPECT_EQ(0, wEmpty);

    D2()->Write(3, 2, white, -1, "Hi");
    const int ink = driver->Count(white);
    EXPECT_GT(ink, 6);
    // All ink lies inside the text box.
    int inside = 0;
    for (int y = 2; y < 2 + h; ++y)
      for (int x = 3; x < 3 + w; ++x) inside += driver->Pixel(x, y) == static_cast<uint32_t>(white);
    EXPECT_EQ(ink, inside);

    // With a background the whole box is painted, ink or background.
    D2()->Write(3, 2, white, red, "Hi");
    EXPECT_EQ(ink, driver->Count(white));
    EXPECT_EQ(w * h - ink, driver->Count(red));
  }
  int h0, h4, h6;
  driver->info->GetTextHeight(&h0, 0);
  driver->info->GetTextHeight(&h4, 4);
  driver->info->GetTextHeight(&h6, 6);
  EXPECT_LT(h6, h4);
  EXPECT_LE(h4, h0);

  // Text running off the frame, bytes above 127 and control bytes are safe.
  D2()->SetFontID(4);
  D2()->Write(60, 45, white, blue, "clipped \xe9\xff\x01\t text");
  D2()->Write(-30, -5, white, blue, "neg");
  EXPECT_NE(kOk, D2()->Write(0, 0, white, -1, nullptr));
}

// Text cut by the clip rectangle or an edge of the frame keeps exactly its pixels inside, and
// text on a frame of another width is drawn alike.
TEST_P(Soft3DDraw, TextIsCutAtTheClipRectangleAndTheFrameEdges) {
  const char* const text = "Wg#";
  D2()->SetFontID(0);
  int w = 0, h = 0;
  driver->info->GetTextWidth(&w, 0, text);
  driver->info->GetTextHeight(&h, 0);
  const int x = 20, y = 20;
  ASSERT_LE(x + w, system.width);
  ASSERT_LE(y + h, system.height);
  D2()->Write(x, y, white, -1, text);
  const std::string whole = driver->Picture(0, 0, system.width, system.height, white);
  ASSERT_GT(std::count(whole.begin(), whole.end(), '#'), 20);
  const std::string glyphs = driver->Picture(x, y, w, h, white);
  const struct {
    int dx, dy;
    int clip[4];
  } cases[] = {
      {0, 0, {x + 5, y + 4, x + w - 6, y + h - 5}},  // a clip rectangle inside the text
      {-x - w / 2, 0, {0, 0, system.width, system.height}},
      {system.width - x - w / 2, 0, {0, 0, system.width, system.height}},
      {0, -y - h / 2, {0, 0, system.width, system.height}},
      {0, system.height - y - h / 2, {0, 0, system.width, system.height}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    std::string expected;
    for (int py = 0; py < system.height; ++py) {
      for (int px = 0; px < system.width; ++px) {
        const int sx = px - c.dx, sy = py - c.dy;
        const bool ink = sx >= 0 && sy >= 0 && sx < system.width && sy < system.height &&
                         whole[size_t(sy * (system.width + 1) + sx)] == '#';
        const bool kept = px >= c.clip[0] && py >= c.clip[1] && px < c.clip[2] && py < c.clip[3];
        expected += ink && kept ? '#' : '.';
      }
      expected += '\n';
    }
    D2()->Clear(black);
    D2()->SetClipRect(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    D2()->Write(x + c.dx, y + c.dy, white, -1, text);
    D2()->SetClipRect(0, 0, system.width, system.height);
    EXPECT_EQ(expected, driver->Picture(0, 0, system.width, system.height, white));
  }
  // A frame of another width draws the same glyphs.
  system.width += 13;
  ASSERT_EQ(kOk, driver->d3->Initialize());
  D2()->Clear(black);
  D2()->Write(x, y, white, -1, text);
  EXPECT_EQ(glyphs, driver->Picture(x, y, w, h, white));
}

TEST_P(Soft3DDraw, PixmapsScaleAndSkipTheTransparentColour) {
  // 2x2 texture: red, blue / white, black.
  nxDriverTexture* t = driver->Texture(2, 2, {0xFF0000, 0x0000FF, 0xFFFFFF, 0x000000});
  ASSERT_NE(nullptr, t);
  driver->tm->AllocPalette();
  black = driver->Color(0, 0, 0);
  D2()->Clear(black);

  ASSERT_EQ(kOk, D2()->DrawPixmap(t, 0, 0, 2, 2, 0, 0, 2, 2));
  EXPECT_EQ(static_cast<uint32_t>(driver->Color(255, 0, 0)), driver->Pixel(0, 0));
  EXPECT_EQ(static_cast<uint32_t>(driver->Color(0, 0, 255)), driver->Pixel(1, 0));
  EXPECT_EQ(static_cast<uint32_t>(driver->Color(255, 255, 255)), driver->Pixel(0, 1));

  // Scaled up twice: each texel covers 2x2 pixels.
  const uint32_t r = driver->Color(255, 0, 0), w = driver->Color(255, 255, 255);
  D2()->DrawPixmap(t, 10, 10, 4, 4, 0, 0, 2, 2);
  EXPECT_EQ("##..\n##..\n....\n....\n", driver->Picture(10, 10, 4, 4, r));
  EXPECT_EQ("....\n....\n##..\n##..\n", driver->Picture(10, 10, 4, 4, w));

  // The transparent colour shows what was there.
  const int green = driver->Color(0, 255, 0);
  D2()->DrawBox(20, 20, 2, 2, green);
  bool transparent = true;
  t->GetTransparent(&transparent);
  EXPECT_FALSE(transparent);
  t->SetTransparent(0, 0, 255);
  t->GetTransparent(&transparent);
  EXPECT_TRUE(transparent);
  D2()->DrawPixmap(t, 20, 20, 2, 2, 0, 0, 2, 2);
  EXPECT_EQ(static_cast<uint32_t>(green), driver->Pixel(21, 20));
  EXPECT_EQ(r, driver->Pixel(20, 20));
  t->SetTransparent(-1, -1, -1);
  D2()->DrawPixmap(t, 20, 20, 2, 2, 0, 0, 2, 2);
  EXPECT_EQ(static_cast<uint32_t>(driver->Color(0, 0, 255)), driver->Pixel(21, 20));

  // Source pixels beyond the texture draw nothing; screen parts beyond the frame neither.
  D2()->Clear(black);
  D2()->DrawPixmap(t, 0, 0, 4, 1, 1, 0, 4, 1);
  EXPECT_EQ(static_cast<uint32_t>(driver->Color(0, 0, 255)), driver->Pixel(0, 0));
  EXPECT_EQ(static_cast<uint32_t>(black), driver->Pixel(1, 0));
  D2()->DrawPixmap(t, 62, 46, 100, 100, 0, 0, 2, 2);
  D2()->DrawPixmap(t, 0, 0, 5, 5, 0, 0, 0, 2);
  EXPECT_NE(kOk, D2()->DrawPixmap(nullptr, 0, 0, 2, 2, 0, 0, 2, 2));
}

// Each screen column of a scaled pixmap shows texel tx + (column - sx) * tw / sw, whatever the
// ratio and wherever the clip rectangle starts the row.
TEST_P(Soft3DDraw, ScaledPixmapColumnsPickTheirTexel) {
  const std::vector<uint32_t> texels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                        0x00FFFF, 0xFF00FF, 0xFFFFFF};
  nxDriverTexture* t = driver->Texture(7, 1, texels);
  ASSERT_NE(nullptr, t);
  driver->tm->AllocPalette();
  black = driver->Color(0, 0, 0);
  std::vector<uint32_t> shown;
  for (const uint32_t c : texels)
    shown.push_back(driver->Color(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
  const struct {
    int sx, sw, tx, tw, clipX0;
  } cases[] = {
      {3, 7, 0, 7, 0},   {2, 20, 0, 7, 0}, {1, 5, 0, 7, 0},   {4, 13, 1, 6, 9},
      {-9, 40, 2, 5, 0}, {0, 3, 0, 7, 1},  {5, 50, 0, 7, 17}, {6, 9, 3, 4, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sx) + " " + std::to_string(c.sw) + " " + std::to_string(c.tx) +
                 " " + std::to_string(c.tw));
    D2()->Clear(black);
    D2()->SetClipRect(c.clipX0, 0, system.width, system.height);
    D2()->DrawPixmap(t, c.sx, 2, c.sw, 1, c.tx, 0, c.tw, 1);
    D2()->SetClipRect(0, 0, system.width, system.height);
    for (int x = 0; x < system.width; ++x) {
      const int64_t u = c.tx + (int64_t(x) - c.sx) * c.tw / c.sw;
      const bool drawn = x >= c.sx && x < c.sx + c.sw && x >= c.clipX0 && u < 7;
      EXPECT_EQ(drawn ? shown[size_t(u)] : uint32_t(black), driver->Pixel(x, 2)) << x;
    }
  }
}

TEST_P(Soft3DDraw, SavedAreasComeBackAndKeepTheirRectangle) {
  D2()->DrawBox(4, 4, 4, 4, red);
  nxDriverArea* area = nullptr;
  ASSERT_EQ(kOk, D2()->SaveArea(&area, 2, 3, 8, 6));
  ASSERT_NE(nullptr, area);
  EXPECT_EQ((std::vector<int>{2, 3, 8, 6}), (std::vector<int>{area->x, area->y, area->w, area->h}));
  const std::string before = driver->Picture(0, 0, 12, 12, red);
  D2()->Clear(blue);
  D2()->RestoreArea(area, false);
  EXPECT_EQ(before, driver->Picture(0, 0, 12, 12, red));
  EXPECT_EQ(system.width * system.height - 8 * 6, driver->Count(blue));
  D2()->Clear(white);
  D2()->RestoreArea(area, true);  // frees it
  EXPECT_EQ(before, driver->Picture(0, 0, 12, 12, red));

  // An area reaching off the frame keeps only the part on it.
  ASSERT_EQ(kOk, D2()->SaveArea(&area, 60, -2, 10, 5));
  EXPECT_EQ((std::vector<int>{60, 0, 4, 3}),
            (std::vector<int>{area->x, area->y, area->w, area->h}));
  D2()->RestoreArea(area, false);
  D2()->FreeArea(area);
  ASSERT_EQ(kOk, D2()->SaveArea(&area, 100, 100, 10, 10));
  EXPECT_EQ(0, area->w * area->h);
  D2()->RestoreArea(area, true);
}

TEST_P(Soft3DDraw, FramePixelsAreRowsWithoutGaps) {
  D2()->DrawPixel(0, 1, white);
  uint8_t* first = nullptr;
  uint8_t* row1 = nullptr;
  ASSERT_EQ(kOk, D2()->GetPixelAt(0, 0, &first));
  ASSERT_EQ(kOk, D2()->GetPixelAt(0, 1, &row1));
  EXPECT_EQ(static_cast<ptrdiff_t>(system.width * driver->Bytes()), row1 - first);
  uint8_t* none = first;
  EXPECT_NE(kOk, D2()->GetPixelAt(64, 0, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_NE(kOk, D2()->GetPixelAt(0, -1, &none));

  uint32_t* z0 = nullptr;
  uint32_t* z1 = nullptr;
  ASSERT_EQ(kOk, driver->d3->GetZBufPoint(0, 0, &z0));
  ASSERT_EQ(kOk, driver->d3->GetZBufPoint(0, 1, &z1));
  EXPECT_EQ(system.width, z1 - z0);
  *z1 = 1234;
  driver->d3->BeginDraw(kDraw2D);
  EXPECT_EQ(1234u, *z1) << "2D frames leave the depth values";
  driver->d3->BeginDraw(kDraw3D);
  EXPECT_EQ(0u, *z1) << "3D frames start infinitely far";
  EXPECT_NE(kOk, driver->d3->GetZBufPoint(0, 48, &z0));
}

TEST_P(Soft3DDraw, CoordinatesAtTheEndsOfTheIntegerRangeAreSafe) {
  const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  const int places[] = {lo, lo + 1, -1000000, -1, 0, 1, 63, 64, 1000000, hi - 1, hi};
  nxDriverTexture* t = driver->Texture(2, 2, {0xFF0000, 0x0000FF, 0xFFFFFF, 0x000000});
  for (const int a : places)
    for (const int b : places) {
      D2()->DrawBox(a, b, hi, hi, red);
      D2()->DrawBox(a, b, b, a, red);
      D2()->DrawPixel(a, b, red);
      D2()->Write(a, b, red, blue, "Ag");
      D2()->DrawPixmap(t, a, b, hi, hi, a, b, hi, hi);
      D2()->DrawPixmap(t, a, b, 3, 3, 0, 0, hi, hi);
      D2()->DrawLine(static_cast<float>(a), static_cast<float>(b), static_cast<float>(b),
                     static_cast<float>(a), red);
      D2()->SetClipRect(a, b, b, a);
      D2()->DrawBox(0, 0, 64, 48, blue);
      D2()->SetClipRect(0, 0, 64, 48);
      nxDriverArea* area = nullptr;
      D2()->SaveArea(&area, a, b, hi, b);
      ASSERT_NE(nullptr, area);
      EXPECT_TRUE(area->x >= 0 && area->y >= 0 && area->x + area->w <= 64 &&
                  area->y + area->h <= 48);
      D2()->RestoreArea(area, true);
    }
  EXPECT_GT(driver->Count(red), 0);
}

TEST_P(Soft3DDraw, CameraSpaceLinesAreProjectedAndCutAtTheNearPlane) {
  nxDriver3D* d3 = driver->d3;
  // 64x48 frame: centre column 32, the camera's y = 0 on row 47 - 24 = 23.
  d3->DrawLine(nxVec3(-1, 0, 2), nxVec3(1, 0, 2), 32, white);
  EXPECT_EQ(static_cast<uint32_t>(white), driver->Pixel(16, 23));
  EXPECT_EQ(static_cast<uint32_t>(white), driver->Pixel(48, 23));
  EXPECT_EQ(33, driver->Count(white));
  d3->DrawLine(nxVec3(0, 1, 4), nxVec3(0, 2, 4), 32, red);
  EXPECT_EQ("#\n#\n#\n#\n#\n#\n#\n#\n#\n", driver->Picture(32, 7, 1, 9, red));
  // One end behind the camera: only the part in front is drawn, up to the top row.
  d3->DrawLine(nxVec3(0.5f, 1, -5), nxVec3(0.5f, 1, 5), 32, blue);
  EXPECT_GT(driver->Count(blue), 0);
  const int before = driver->Count(blue);
  d3->DrawLine(nxVec3(0, 0, -1), nxVec3(1, 1, 0), 32, blue);
  EXPECT_EQ(before, driver->Count(blue)) << "wholly behind the camera";
}

// The entry holding exactly the colour, or -1.
int ExactEntry(const nxPaletteEntry* palette, int r, int g, int b) {
  for (int i = 0; i < 256; ++i)
    if (palette[i].red == r && palette[i].green == g && palette[i].blue == b) return i;
  return -1;
}

TEST(Soft3DPalette, ReservedColoursHoldForTheirRoundAndFindTheNearest) {
  FakeSystem system;
  Driver driver(system);
  ASSERT_TRUE(driver.Open());
  ASSERT_EQ(kOk, driver.tm->Initialize());
  // A start-up palette: the cube of 8 reds x 8 greens x 4 blues.
  std::vector<std::array<int, 3>> reserved;
  for (int r = 0; r < 256; r += 32)
    for (int g = 0; g < 256; g += 32)
      for (int b = 0; b < 256; b += 64) reserved.push_back({r, g, b});
  for (const auto& c : reserved) EXPECT_EQ(kOk, driver.tm->ReserveColor(c[0], c[1], c[2]));
  EXPECT_EQ(kOk, driver.tm->ReserveColor(0, 0, 64)) << "asked twice, held once";
  EXPECT_NE(kOk, driver.tm->ReserveColor(1, 2, 3)) << "no room left";
  ASSERT_EQ(kOk, driver.tm->Prepare());
  ASSERT_EQ(kOk, driver.tm->AllocPalette());

  nxPaletteEntry* palette = nullptr;
  ASSERT_EQ(kOk, driver.info->GetPalette(&palette));
  ASSERT_NE(nullptr, palette);
  EXPECT_EQ(0, palette[0].red + palette[0].green + palette[0].blue) << "entry 0 is black";
  for (const auto& c : reserved) {
    const int i = driver.Color(c[0], c[1], c[2]);
    ASSERT_TRUE(i >= 0 && i < 256);
    EXPECT_EQ(c[0], palette[i].red);
    EXPECT_EQ(c[1], palette[i].green);
    EXPECT_EQ(c[2], palette[i].blue);
  }

  // Then a world registers its textures in a round of its own, as its preparation does: the
  // start-up palette's reservations are gone and the textures' colours fill the palette.
  ASSERT_EQ(kOk, driver.tm->Initialize());
  const std::vector<uint32_t> colours = {0x123456, 0xFEDCBA, 0x7A3B19, 0x19A37B, 0x5D5D61};
  driver.Texture(5, 1, colours);
  ASSERT_EQ(kOk, driver.tm->Prepare());
  ASSERT_EQ(kOk, driver.tm->AllocPalette());
  ASSERT_EQ(kOk, driver.info->GetPalette(&palette));
  EXPECT_EQ(0, palette[0].red + palette[0].green + palette[0].blue) << "entry 0 stays black";
  for (const uint32_t c : colours)
    EXPECT_LE(0, ExactEntry(palette, c >> 16, (c >> 8) & 255, c & 255)) << std::hex << c;
  EXPECT_EQ(kOk, driver.tm->ReserveColor(1, 2, 3)) << "a new round has room to reserve again";

  // Any colour finds an entry no farther than every other entry.
  const int probes[][3] = {{1, 2, 3}, {250, 10, 99}, {128, 128, 128}, {17, 200, 33}, {-5, 300, 0}};
  for (const auto& p : probes) {
    const int r = std::clamp(p[0], 0, 255), g = std::clamp(p[1], 0, 255),
              b = std::clamp(p[2], 0, 255);
    const int i = driver.Color(p[0], p[1], p[2]);
    ASSERT_TRUE(i >= 0 && i < 256);
    auto dist = [&](const nxPaletteEntry& e) {
      return (e.red - r) * (e.red - r) + (e.green - g) * (e.green - g) +
             (e.blue - b) * (e.blue - b);
    };
    for (int k = 0; k < 256; ++k) EXPECT_LE(dist(palette[i]), dist(palette[k]));
  }
}

TEST(Soft3DPalette, TexturesAreGivenTheirLitShadesToo) {
  FakeSystem system;
  Driver driver(system);
  ASSERT_TRUE(driver.Open());
  driver.tm->Initialize();
  // One warm brown: lightmaps make it darker or brighter, and it must stay brown.
  driver.Texture(4, 4, std::vector<uint32_t>(16, 0xB08050));
  driver.tm->AllocPalette();
  nxPaletteEntry* palette = nullptr;
  driver.info->GetPalette(&palette);
  ASSERT_NE(nullptr, palette);
  for (const int shade : {384, 320, 256, 192, 128, 80}) {
    const int r = std::min(255, 0xB0 * shade >> 8), g = 0x80 * shade >> 8, b = 0x50 * shade >> 8;
    const nxPaletteEntry& e = palette[driver.Color(r, g, b)];
    SCOPED_TRACE(shade);
    EXPECT_NEAR(r, e.red, 6);
    EXPECT_NEAR(g, e.green, 6);
    EXPECT_NEAR(b, e.blue, 6);
  }
}

TEST(Soft3DPalette, QuantizerGivesTexturesTheirOwnColours) {
  FakeSystem system;
  Driver driver(system);
  ASSERT_TRUE(driver.Open());
  driver.tm->Initialize();
  for (int i = 0; i < 16; ++i) driver.tm->ReserveColor(i * 16, i * 16, i * 16);
  // A few colours on four pixels, away from a large smooth ramp that needs more colours
  // than are free: they still get entries of their own.
  const std::vector<uint32_t> exact = {0x8040C0, 0x20A0F0, 0xC080A0, 0x4060FF};
  driver.Texture(2, 2, exact);
  std::vector<uint32_t> ramp;
  for (int i = 0; i < 64 * 64; ++i)
    ramp.push_back(uint32_t(i % 64 * 4) << 16 | uint32_t(i / 64 * 4) << 8 | 0x30);
  driver.Texture(64, 64, ramp);
  driver.tm->AllocPalette();
  nxPaletteEntry* palette = nullptr;
  driver.info->GetPalette(&palette);
  ASSERT_NE(nullptr, palette);
  for (const uint32_t c : exact) {
    const nxPaletteEntry& e = palette[driver.Color(c >> 16, (c >> 8) & 255, c & 255)];
    EXPECT_NEAR(int(c >> 16), e.red, 4);
    EXPECT_NEAR(int((c >> 8) & 255), e.green, 4);
    EXPECT_NEAR(int(c & 255), e.blue, 4);
  }
  double error = 0;
  for (const uint32_t c : ramp) {
    const nxPaletteEntry& e = palette[driver.Color(c >> 16, (c >> 8) & 255, c & 255)];
    error += std::abs(int(c >> 16) - e.red) + std::abs(int((c >> 8) & 255) - e.green) +
             std::abs(int(c & 255) - e.blue);
  }
  EXPECT_LT(error / ramp.size(), 12.0) << "mean error per pixel over the three channels";
}

TEST(Soft3DPalette, TrueColourHasNoPaletteAndPacksColours) {
  FakeSystem system;
  system.depth = 32;
  Driver driver(system);
  ASSERT_TRUE(driver.Open());
  EXPECT_EQ(0x123456, driver.Color(0x12, 0x34, 0x56));
  nxPaletteEntry* palette = reinterpret_cast<nxPaletteEntry*>(&system);
  EXPECT_NE(kOk, driver.info->GetPalette(&palette));
  EXPECT_EQ(nullptr, palette);
}

TEST(Soft3DTexture, MeanColourLeavesOutTheTransparentColour) {
  FakeSystem system;
  Driver driver(system);
  ASSERT_TRUE(driver.Open());
  nxDriverTexture* t = driver.Texture(2, 2, {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF});
  float r, g, b;
  t->GetMeanColor(&r, &g, &b);
  EXPECT_FLOAT_EQ(0.5f, r);
  EXPECT_FLOAT_EQ(0.0f, g);
  EXPECT_FLOAT_EQ(0.5f, b);
  t->SetTransparent(0, 0, 255);
  t->GetMeanColor(&r, &g, &b);
  EXPECT_FLOAT_EQ(1.0f, r);
  EXPECT_FLOAT_EQ(0.0f, b);

  // Images the manager cannot take are refused with a message.
  nxRGBImage* empty = new nxRGBImage();
  empty->AddRef();
  nxDriverTexture* none = t;
  EXPECT_NE(kOk, driver.tm->RegisterTexture(empty->GetImageInterface(), &none, true, false));
  EXPECT_EQ(nullptr, none);
  EXPECT_NE(kOk, driver.tm->RegisterTexture(nullptr, &none, true, false));
  empty->Release();
  EXPECT_FALSE(system.printed.empty());
  bool nice = false;
  driver.tm->GetLightmapNice(&nice);
  EXPECT_TRUE(nice);
}

TEST(Soft3DDriver, LifecycleQueriesAndRenderStates) {
  FakeSystem system;
  system.width = 320;
  system.height = 200;
  Driver driver(system);
  ASSERT_NE(nullptr, driver.d3);
  EXPECT_NE(kOk, driver.d3->BeginDraw(kDraw2D)) << "nothing to draw on before Open";
  ASSERT_TRUE(driver.Open());
  int w = 0, h = 0;
  driver.d3->GetWidth(&w);
  driver.d3->GetHeight(&h);
  EXPECT_EQ(320, w);
  EXPECT_EQ(200, h);
  driver.info->GetWidth(&w);
  driver.info->GetHeight(&h);
  EXPECT_EQ(320, w);
  EXPECT_EQ(200, h);
  int page = -1;
  driver.info->GetPage(&page);
  EXPECT_EQ(0, page);
  EXPECT_EQ(kOk, driver.d3->FinishDraw());
  EXPECT_EQ(kOk, driver.d3->Print(nullptr));

  int32_t value = -1;
  EXPECT_EQ(kOk, driver.d3->SetRenderState(kRenderMipmap, 3));
  driver.d3->GetRenderState(kRenderMipmap, &value);
  EXPECT_EQ(3, value);
  EXPECT_NE(kOk, driver.d3->SetRenderState(kRenderMipmap, 5));
  EXPECT_NE(kOk, driver.d3->SetRenderState(kRenderInterpolation, -1));
  EXPECT_NE(kOk, driver.d3->SetRenderState(99, 1));
  EXPECT_NE(kOk, driver.d3->GetRenderState(3, &value));
  EXPECT_EQ(kOk, driver.d3->ClearCache());
  int fog = -1;
  driver.d3->GetFogMode(&fog);
  EXPECT_EQ(kFogEngine, fog);

  bool on = true;
  driver.d2->GetDoubleBufferState(&on);
  EXPECT_FALSE(on);
  EXPECT_EQ(kOk, driver.d2->DoubleBuffer(true));
  driver.d2->GetDoubleBufferState(&on);
  EXPECT_TRUE(on);

  EXPECT_NE(kOk, driver.d2->PerformExtension(nullptr));
  EXPECT_NE(kOk, driver.d2->PerformExtension("warp speed"));
  EXPECT_EQ(kOk, driver.d2->PerformExtension("fullscreen"));

  void* out = nullptr;
  EXPECT_EQ(kENointerface, driver.d3->QueryInterface(IID_nxSystemInterface, &out));
  EXPECT_EQ(nullptr, out);
}

TEST(Soft3DDriver, OptionsOfBothDriversSetTheirValues) {
  FakeSystem system;
  Driver driver(system);
  void* out = nullptr;
  ASSERT_EQ(kOk, driver.d3->QueryInterface(IID_nxDriverOptions, &out));
  nxDriverOptions* options3d = static_cast<nxDriverOptions*>(out);
  ASSERT_EQ(kOk, driver.d2->QueryInterface(IID_nxDriverOptions, &out));
  nxDriverOptions* options2d = static_cast<nxDriverOptions*>(out);

  auto find = [](nxDriverOptions* o, const char* name, nxOptionDescription* d) {
    int n = 0;
    o->GetNumberOptions(&n);
    for (int i = 0; i < n; ++i) {
      o->GetOptionDescription(i, d);
      if (std::strcmp(d->name, name) == 0) return i;
    }
    return -1;
  };
  nxOptionDescription d;
  const int mipmap = find(options3d, "mipmap", &d);
  ASSERT_GE(mipmap, 0);
  EXPECT_EQ(kOptionInt, d.type);
  nxOptionValue v;
  v.type = kOptionInt;
  v.i = 2;
  EXPECT_EQ(kOk, options3d->SetOption(d.id, &v));
  int32_t state = -1;
  driver.d3->GetRenderState(kRenderMipmap, &state);
  EXPECT_EQ(2, state);
  nxOptionValue read;
  options3d->GetOption(mipmap, &read);
  EXPECT_EQ(2, read.i);
  // Levels 0 to 4 only: a value outside them is refused and changes nothing.
  for (const int level : {5, 9, -1}) {
    v.i = level;
    EXPECT_NE(kOk, options3d->SetOption(d.id, &v)) << level;
  }
  options3d->GetOption(mipmap, &read);
  EXPECT_EQ(2, read.i);
  driver.d3->GetRenderState(kRenderMipmap, &state);
  EXPECT_EQ(2, state);
  EXPECT_NE(kOk, options3d->SetOption(12345, &v));
  EXPECT_NE(kOk, options3d->GetOption(-1, &read));

  const int lighting = find(options3d, "lighting", &d);
  ASSERT_GE(lighting, 0);
  EXPECT_EQ(kOptionBool, d.type);
  driver.d3->SetRenderState(kRenderLighting, 0);
  options3d->GetOption(lighting, &read);
  EXPECT_FALSE(read.b) << "render states and options agree";

  const int headless = find(options2d, "headless", &d);
  ASSERT_GE(headless, 0);
  options2d->GetOption(headless, &read);
  EXPECT_TRUE(read.b) << "the configuration asked for it";
  options3d->Release();
  options2d->Release();
}

TEST(Soft3DDriver, PointerAndEventsReachTheWindowCallback) {
  FakeSystem system;
  Driver driver(system);
  ASSERT_TRUE(driver.Open());
  EXPECT_EQ(kOk, driver.d2->SetMouseCursor(0, nullptr));
  EXPECT_EQ(kOk, driver.d2->SetMouseCursor(-1, nullptr));
  EXPECT_LT(driver.d2->SetMouseCursor(42, nullptr), 0) << "the program draws its own shapes";

  ASSERT_EQ(kOk, driver.d2->SetMousePosition(32, 24));
  driver.d3->BeginDraw(kDraw2D);
  ASSERT_EQ(1u, system.mice.size());
  EXPECT_EQ(0, system.mice[0].button);
  EXPECT_EQ(32, system.mice[0].x);
  EXPECT_EQ(24, system.mice[0].y);

  // Without the system's pointer every shape is the program's to draw.
  FakeSystem noCursor;
  noCursor.systemCursor = false;
  Driver other(noCursor);
  ASSERT_TRUE(other.Open());
  EXPECT_LT(other.d2->SetMouseCursor(0, nullptr), 0);
}

TEST(Soft3DDriver, BadFrameSizesAreRefused) {
  FakeSystem system;
  system.width = 0;
  Driver driver(system);
  ASSERT_NE(nullptr, driver.d3);
  EXPECT_NE(kOk, driver.d3->Initialize());
  EXPECT_NE(kOk, driver.d3->Open("never"));
  EXPECT_FALSE(system.printed.empty());
}

TEST(Soft3DDriver, ReferencesKeepTheDriverUntilTheLastRelease) {
  FakeSystem system;
  void* out = nullptr;
  ASSERT_EQ(kOk, Factory()->CreateDriver(IID_nxDriver3D, &system, &out));
  nxDriver3D* d3 = static_cast<nxDriver3D*>(out);
  EXPECT_EQ(1, system.refs) << "the driver holds the system";
  nxDriver2D* d2 = nullptr;
  d3->GetDriver2D(&d2);
  ASSERT_EQ(kOk, d2->QueryInterface(IID_nxDriver2DInfo, &out));
  nxDriver2DInfo* info = static_cast<nxDriver2DInfo*>(out);
  EXPECT_EQ(1u, d3->Release());
  int h = 0;
  EXPECT_EQ(kOk, info->GetTextHeight(&h, 4));
  EXPECT_EQ(0u, info->Release());
  EXPECT_EQ(0, system.refs);

  EXPECT_NE(kOk, Factory()->CreateDriver(IID_nxSystemInterface, &system, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, system.refs);
}

// A virtual X display for the length of a test, with DISPLAY pointing at it and the
// headless switch of the environment lifted.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    // Xvfb picks a free display itself and writes its number once it accepts clients.
    int ready[2];
    if (pipe(ready) != 0) return;
    server = fork();
    if (server == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    pollfd wait = {ready[0], POLLIN, 0};
    while (server > 0 && poll(&wait, 1, 10000) > 0) {
      char c;
      if (read(ready[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(ready[0]);
    up = server > 0 && !number.empty();
    name = ":" + number;
    env.Set("DISPLAY", name);
    env.UseRealWindow();
  }
  ~VirtualDisplay() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  bool Up() const { return up; }
  const std::string& Name() const { return name; }

 private:
  std::string name;
  pid_t server = -1;
  bool up = false;
  nxtest::EnvGuard env;
};

// Without any display the driver still opens, drawing off-screen, and says so.
TEST(Soft3DWindow, NoDisplayFallsBackToOffScreen) {
  nxtest::EnvGuard env;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "NX_HEADLESS"})
    env.Unset(name);
  {
    FakeSystem fake;
    Driver driver(fake, false);
    ASSERT_NE(nullptr, driver.d3);
    ASSERT_EQ(kOk, driver.d3->Initialize());
    EXPECT_EQ(kOk, driver.d3->Open("no display"));
    bool said = false;
    for (const std::string& line : fake.printed)
      said = said || line.find("off-screen") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_EQ(kOk, driver.d3->BeginDraw(kDraw2D));
    driver.d2->DrawPixel(1, 1, 7);
    EXPECT_EQ(7u, driver.Pixel(1, 1));
  }
}

// An X display that is named but does not open: after asking for it again, the driver draws
// off-screen and its message names the display.
TEST(Soft3DWindow, DisplayThatDoesNotOpenIsNamedAndDrawsOffScreen) {
  nxtest::EnvGuard env;
  for (const char* name : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "NX_HEADLESS"}) env.Unset(name);
  env.UseRealWindow();
  env.Set("DISPLAY", ":4711");  // no server: test displays are numbered from 0 by Xvfb
  FakeSystem fake;
  Driver driver(fake, false);
  ASSERT_NE(nullptr, driver.d3);
  ASSERT_EQ(kOk, driver.d3->Initialize());
  EXPECT_EQ(kOk, driver.d3->Open("display that does not open"));
  bool said = false;
  for (const std::string& line : fake.printed)
    said = said || (line.find("X display ':4711' did not open") != std::string::npos &&
                    line.find("off-screen") != std::string::npos);
  EXPECT_TRUE(said);
  EXPECT_EQ(kOk, driver.d3->BeginDraw(kDraw2D));
  driver.d2->DrawPixel(1, 1, 7);
  EXPECT_EQ(7u, driver.Pixel(1, 1));
}

// A real window; a key typed into it arrives at the window callback as a PC scan code.
TEST(Soft3DWindow, KeyTypedIntoTheWindowArrives) {
  if (system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    FAIL() << "Xvfb or xdotool is not installed";
  VirtualDisplay display;
  if (!display.Up()) FAIL() << "Xvfb did not start";

  FakeSystem fake;
  Driver driver(fake, false);
  ASSERT_NE(nullptr, driver.d3);
  ASSERT_EQ(kOk, driver.d3->Initialize());
  ASSERT_EQ(kOk, driver.d3->Open("soft3d window test"));
  for (const std::string& line : fake.printed)
    EXPECT_EQ(std::string::npos, line.find("off-screen")) << line;
  driver.d2->Clear(0);
  driver.d3->Print(nullptr);

  auto seen = [&fake](const bool down) {
    for (const FakeSystem::Key& k : fake.keys)
      if (k.scanCode == 30 && k.down == down) return true;
    return false;
  };
  // Bounded: xdotool waits for ever for a window that never comes.
  const std::string type = "DISPLAY=" + display.Name() +
                           " timeout 90 xdotool search --sync --name 'soft3d window test' "
                           "windowfocus --sync key a >/dev/null 2>&1";
  for (int attempt = 0; attempt < 10 && !seen(false); ++attempt) {
    EXPECT_EQ(0, system(type.c_str()));
    for (int i = 0; i < 25 && !seen(false); ++i) {
      usleep(20000);
      driver.d3->BeginDraw(kDraw2D);
    }
  }
  EXPECT_TRUE(seen(true)) << "key 'a' went down as scan code 30";
  EXPECT_TRUE(seen(false)) << "and came up again";
}

// A real window: a click made at once after the window gained the focus arrives, press and
// release, as a quick click on a menu title after the focus came over must.
TEST(Soft3DWindow, AClickRightAfterTheFocusCameArrives) {
  if (system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    FAIL() << "Xvfb or xdotool is not installed";
  VirtualDisplay display;
  if (!display.Up()) FAIL() << "Xvfb did not start";

  FakeSystem fake;
  Driver driver(fake, false);
  ASSERT_NE(nullptr, driver.d3);
  ASSERT_EQ(kOk, driver.d3->Initialize());
  ASSERT_EQ(kOk, driver.d3->Open("soft3d click test"));
  driver.d2->Clear(0);
  driver.d3->Print(nullptr);

  auto seen = [&fake](const bool down) {
    for (const FakeSystem::Mouse& m : fake.mice)
      if (m.button == 1 && m.down == down) return true;
    return false;
  };
  // The focus goes to the root window (under the pointer in a corner the window leaves free),
  // then back to the window with the click right behind it, in one run of the tool.
  const std::string click =
      "DISPLAY=" + display.Name() +
      " timeout 90 sh -c 'w=$(xdotool search --sync --name \"soft3d click test\" | head -n 1)"
      " && eval $(xdotool mousemove --sync 0 0 getmouselocation --shell)"
      " && xdotool windowfocus --sync $WINDOW"
      " && xdotool windowfocus $w mousemove --window $w 10 10 click 1' >/dev/null 2>&1";
  // The driver reads the window's events only when asked: everything the tool did is there
  // together, as on a busy machine.
  EXPECT_EQ(0, system(click.c_str()));
  for (int i = 0; i < 250 && !seen(false); ++i) {
    usleep(20000);
    driver.d3->BeginDraw(kDraw2D);
  }
  EXPECT_TRUE(seen(true)) << "the press";
  EXPECT_TRUE(seen(false)) << "the release";
}

// Whether the process has mapped any of the libraries of an OpenGL stack.
std::string GpuLibrariesMapped() {
  FILE* const maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return "cannot read /proc/self/maps";
  std::string found;
  char line[4096];
  while (std::fgets(line, sizeof(line), maps))
    for (const char* library : {"libGL.so", "libGLX", "libEGL", "_dri.so", "libLLVM"})
      if (std::strstr(line, library) && found.find(library) == std::string::npos)
        found += std::string(found.empty() ? "" : ", ") + library;
  std::fclose(maps);
  return found;
}

// Without graphics hardware the window shows frames through its own surface: no OpenGL library
// (and none of the software renderer's threads behind it) is loaded for a blit.
TEST(Soft3DWindow, FramesReachTheWindowWithoutAGpuStack) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) FAIL() << "Xvfb is not installed";
  VirtualDisplay display;
  if (!display.Up()) FAIL() << "Xvfb did not start";
  nxtest::EnvGuard env;
  env.Unset("SDL_RENDER_DRIVER");
  ASSERT_EQ("", GpuLibrariesMapped()) << "before the window opened";

  FakeSystem fake;
  fake.depth = 32;
  Driver driver(fake, false);
  ASSERT_NE(nullptr, driver.d3);
  ASSERT_EQ(kOk, driver.d3->Initialize());
  ASSERT_EQ(kOk, driver.d3->Open("soft3d present test"));
  for (const std::string& line : fake.printed)
    ASSERT_EQ(std::string::npos, line.find("off-screen")) << line;
  driver.d3->BeginDraw(kDraw2D);
  driver.d2->DrawBox(0, 0, 64, 48, 0x4080C0);
  driver.d3->FinishDraw();
  driver.d3->Print(nullptr);
  EXPECT_EQ("", GpuLibrariesMapped());
}

// An idle program sleeps on its window: off-screen there is nothing to wait on, in a window the
// wait returns with what was typed meanwhile delivered.
TEST(Soft3DWindow, WaitingForEventsDeliversWhatArrives) {
  {
    FakeSystem fake;
    Driver driver(fake);
    ASSERT_EQ(kOk, driver.d3->Initialize());
    ASSERT_EQ(kOk, driver.d3->Open("off-screen"));
    void* found = nullptr;
    ASSERT_EQ(kOk, driver.d2->QueryInterface(IID_nxDriverEventWait, &found));
    nxDriverEventWait* const wait = static_cast<nxDriverEventWait*>(found);
    EXPECT_EQ(kEFail, wait->WaitForEvents(10000)) << "returns at once";
    wait->Release();
  }
  if (system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    FAIL() << "Xvfb or xdotool is not installed";
  VirtualDisplay display;
  if (!display.Up()) FAIL() << "Xvfb did not start";
  FakeSystem fake;
  Driver driver(fake, false);
  ASSERT_EQ(kOk, driver.d3->Initialize());
  ASSERT_EQ(kOk, driver.d3->Open("soft3d wait test"));
  driver.d2->Clear(0);
  driver.d3->Print(nullptr);
  void* found = nullptr;
  ASSERT_EQ(kOk, driver.d2->QueryInterface(IID_nxDriverEventWait, &found));
  nxDriverEventWait* const wait = static_cast<nxDriverEventWait*>(found);
  auto seen = [&fake] {
    for (const FakeSystem::Key& k : fake.keys)
      if (k.scanCode == 48 && !k.down) return true;
    return false;
  };
  const std::string type = "DISPLAY=" + display.Name() +
                           " timeout 90 xdotool search --sync --name 'soft3d wait test' "
                           "windowfocus --sync key b >/dev/null 2>&1";
  for (int attempt = 0; attempt < 10 && !seen(); ++attempt) {
    EXPECT_EQ(0, system(type.c_str()));
    for (int i = 0; i < 50 && !seen(); ++i) EXPECT_EQ(kOk, wait->WaitForEvents(100));
  }
  wait->Release();
  EXPECT_TRUE(seen()) << "key 'b' came through the wait as scan code 48";
}

}  // namespace

// Xlib's names include macros (None, Success, True, ...): its header comes in after every other
// test, for the one test that talks to the X server itself.
#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>

namespace {

// SDL wakes an event loop waiting on a window with an event sent through an X connection of its
// own; when the key that quits closes the window just then, the server may refuse that event for
// a window that is gone. Such an event, sent here to the driver's window after it closed, ends
// nothing: Xlib's own handler ended the program with 1 (the editor, now and then, at Shift+Q).
TEST(Soft3DWindow, AnEventForAWindowThatHasJustClosedDoesNotEndTheProgram) {
  if (system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    FAIL() << "Xvfb or xdotool is not installed";
  VirtualDisplay display;
  if (!display.Up()) FAIL() << "Xvfb did not start";
  void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, xlib) << dlerror();
  typedef Display* (*OpenDisplay)(const char*);
  typedef Status (*SendEvent)(Display*, Window, Bool, long, XEvent*);
  typedef int (*Sync)(Display*, Bool);
  typedef int (*CloseDisplay)(Display*);
  const auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
  const auto sendEvent = reinterpret_cast<SendEvent>(dlsym(xlib, "XSendEvent"));
  const auto sync = reinterpret_cast<Sync>(dlsym(xlib, "XSync"));
  const auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(xlib, "XCloseDisplay"));
  ASSERT_TRUE(openDisplay && sendEvent && sync && closeDisplay);

  // Run apart: the fault ends the process that meets it.
  EXPECT_EXIT(
      {
        FakeSystem fake;
        Driver driver(fake, false);
        if (!driver.d3 || driver.d3->Initialize() != kOk ||
            driver.d3->Open("soft3d closing test") != kOk)
          std::exit(2);
        const std::string find = "DISPLAY=" + display.Name() +
                                 " timeout 90 xdotool search --sync --name 'soft3d closing test'";
        FILE* const search = popen(find.c_str(), "r");
        unsigned long id = 0;
        if (!search || std::fscanf(search, "%lu", &id) != 1) std::exit(3);
        pclose(search);
        driver.d3->Close();
        // On a busy machine the display now and then turns a connection away: asked again.
        Display* other = nullptr;
        for (int attempt = 0; attempt < 100 && !other; ++attempt)
          if (!(other = openDisplay(display.Name().c_str()))) usleep(100000);
        if (!other) std::exit(4);
        XEvent wakeUp = {};
        wakeUp.xclient.type = ClientMessage;
        wakeUp.xclient.window = id;
        wakeUp.xclient.format = 8;
        sendEvent(other, id, False, 0, &wakeUp);
        sync(other, False);
        closeDisplay(other);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
}  // namespace
#endif
