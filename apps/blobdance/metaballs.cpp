/*
 * Runs the metaballs demo from its settings file to its exit status. BlobdanceMain opens the
 * configuration, constructs the program, which reads its settings there, then initializes, opens
 * and loops; only after the loop are the settings written back. A frame handles the waiting key
 * presses and advances the animation time, which gives the ball positions; the polygonizer turns
 * these into triangles, and DrawMesh shades them from the same balls. Two members tie the keys to
 * the drawing: the environment table, to be rebuilt whenever the multiplier or the mapping
 * changes, and the ball array, whose size must equal ballCount.
 */
#include "metaballs.h"

#include <memory>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/texture.h"
#include "engine/world.h"
#include "loader/worldfile.h"
#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/inputevent.h"
#include "platform/platform.h"
#include "system/system.h"
#include "util/cfgfile.h"
#include "util/helpers.h"

const char* const kBlobdanceConfig = "blobdance.cfg";

namespace {

const char* const kSection = "Blobdance";
const char* const kDefaultTexture = "stone4.gif";
const char* const kLibraryFile = "standard.zip";
const float kPi = 3.14159265358979f;
// Frames between two measurements of the frame rate.
const int kRateFrames = 30;
// Width of a character of the status font, for a driver that cannot measure its text.
const int kCharWidth = 8;
// The words of a yes/no setting, in any letter case.
const char* const kYesWords[] = {"yes", "true", "on"};
const char* const kNoWords[] = {"no", "false", "off"};

// A setting's text split at the configuration's comment character: the value (without the
// blanks around it) and the comment after it on the line, with the blanks in front of it. The
// file's rules read "5  ; five balls" as one value; a setting keeps its comment when saved.
struct nxSettingText {
  std::string value;
  std::string comment;
};

// The setting's text; false when the file has no such key (or no value for it).
bool StoredSetting(const char* key, nxSettingText& text) {
  // Without a configuration every key counts as missing, and the readers return their defaults.
  const char* const stored = SystemConfig ? SystemConfig->GetStr(kSection, key, nullptr) : nullptr;
  if (!stored) return false;
  const std::string all = stored;
  const size_t comment = all.find(SystemConfig->CommentChar());
  // "5  ; five balls" gives the value "5" and the comment "  ; five balls": the blanks go with the
  // comment, so that WriteKey can put a new value straight in front of it.
  size_t end = comment == std::string::npos ? all.size() : comment;
  while (end > 0 && (all[end - 1] == ' ' || all[end - 1] == '\t')) end--;
  text.value = all.substr(0, end);
  text.comment = all.substr(end);
  return true;
}

// Each reads the whole value as its kind; false for anything else.
bool ParseFloat(const std::string& value, float& result) {
  return ReadDecimalNumber(value.c_str(), result);
}

bool ParseInt(const std::string& value, int& result) {
  int64_t read = 0;
  if (!ReadWholeNumber(value.c_str(), read)) return false;
  // Past the range of an int is past any count's range: kept at the nearer end.
  result = static_cast<int>(std::clamp<int64_t>(read, INT_MIN, INT_MAX));
  return true;
}

bool ParseYesNo(const std::string& value, bool& result) {
  for (const bool yes : {true, false}) {
    for (const char* word : yes ? kYesWords : kNoWords) {
      if (StrCaseCmp(value.c_str(), word) == 0) {
        result = yes;
        return true;
      }
    }
  }
  return false;
}

// A value the demo cannot read is refused: said, and the default taken.
void Refuse(const char* key, const std::string& value, const char* defaultText) {
  // At most 64 characters of the value are shown, which keeps the message short.
  SystemPrintf(kMsgWarning, "Bad value '%.64s' for %s in '%s'; using %s!\n", value.c_str(), key,
               kBlobdanceConfig, defaultText);
}

float ReadFloat(const char* key, const float defaultValue) {
  nxSettingText text;
  float value = 0;
  if (!StoredSetting(key, text)) return defaultValue;
  if (ParseFloat(text.value, value)) return value;
  char shown[32];
  std::snprintf(shown, sizeof(shown), "%g", static_cast<double>(defaultValue));
  Refuse(key, text.value, shown);
  return defaultValue;
}

// A count that sizes an array: kept within what the array may hold.
int ReadCount(const char* key, const int defaultValue, const int least, const int most) {
  nxSettingText text;
  int value = 0;
  if (!StoredSetting(key, text)) return defaultValue;
  if (!ParseInt(text.value, value)) {
    Refuse(key, text.value, std::to_string(defaultValue).c_str());
    return defaultValue;
  }
  if (value >= least && value <= most) return value;
  // A number out of range moves to the nearer end instead of the default: NUM_META_BALLS = 12
  // gives 7. As the file still says 12, Holds then fails and SaveSettings writes the count in use.
  const int kept = value < least ? least : most;
  SystemPrintf(kMsgWarning, "Bad value %d for %s in '%s' (%d to %d); using %d!\n", value, key,
               kBlobdanceConfig, least, most, kept);
  return kept;
}

bool ReadYesNo(const char* key, const bool defaultValue) {
  nxSettingText text;
  bool value = false;
  if (!StoredSetting(key, text)) return defaultValue;
  if (ParseYesNo(text.value, value)) return value;
  Refuse(key, text.value, defaultValue ? "yes" : "no");
  return defaultValue;
}

// Whether the file holds the setting already: a value of its kind equal to the current one.
template <typename T>
bool Holds(const char* key, const T current, bool (*parse)(const std::string&, T&)) {
  // Values are compared, not their spelling: "on" in the file holds a yes. A missing or unreadable
  // value never matches, so a save puts the current setting in its place.
  nxSettingText text;
  T value{};
  return StoredSetting(key, text) && parse(text.value, value) && value == current;
}

// Sets the key to the text, keeping the comment that followed its old value.
void WriteKey(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Needs a SystemConfig, which SaveSettings checks before its first call. The formatted value is
// cut at 63 characters; the comment is added whole.
void WriteKey(const char* key, const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The old text must be read before SetStr replaces it: with four balls, "5  ; five balls"
  // becomes "4  ; five balls".
  nxSettingText old;
  const std::string comment = StoredSetting(key, old) ? old.comment : std::string();
  SystemConfig->SetStr(kSection, key, (text + comment).c_str());
}

// Milliseconds from then to now on the wrapping clock.
int Elapsed(const int then, const int now) {
  // Unsigned subtraction wraps without overflow, so a clock that passes from 2147483632 to
  // -2147483632 still gives 32.
  return static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

}  // namespace

// SystemConfig must be set by now, or the settings are all defaults. ReadSettings comes before the
// lines below it, as they depend on the ball count, the triangle limit, the multiplier and the
// mapping.
nxMetaBalls::nxMetaBalls() : world(new nxWorld()), record(new nxDrawRecordFX()) {
  std::memset(record.get(), 0, sizeof(nxDrawRecordFX));
  record->numVertices = 3;
  std::snprintf(textureFileName, sizeof(textureFileName), "%s", kDefaultTexture);
  ReadSettings();
  balls.resize(ballCount);
  // Three vertices a triangle: the default limit of 2000 reserves 6000, so the vector need not
  // grow during a frame.
  triangles.reserve(static_cast<size_t>(triangleLimit) * 3);
  BuildEnvTable();
}

// Defined here, where nxWorld is complete: the header only declares it, and unique_ptr needs the
// whole type to delete it.
nxMetaBalls::~nxMetaBalls() = default;

// The counts are bounded because they size arrays: at most 7 balls and 26 * 26 * 14 * 5 = 47320
// triangles. The mapping is stored the other way round from its key: USE_TRUE_ENV_MAP = yes means
// fakeMapping is false.
void nxMetaBalls::ReadSettings() {
  speed = ReadFloat("INITIAL_SPEED", 0.03f);
  ballCount = ReadCount("NUM_META_BALLS", 3, 0, kBlobdanceMostBalls);
  isoLevel = ReadFloat("ISO_LEVEL", 1.0f);
  triangleLimit = ReadCount("MAX_TRIANGLES", 2000, 0, kBlobMostTriangles);
  multiplier = ReadFloat("ENV_MAP_MULTIPLIER", 1.0f);
  fakeMapping = !ReadYesNo("USE_TRUE_ENV_MAP", true);
  charge = ReadFloat("CHARGE", 3.5f);
}

// A key missing from the file is written too, so a first run leaves a complete section. With no
// configuration there is nothing to lose, and that counts as success.
bool nxMetaBalls::SaveSettings() {
  if (!SystemConfig) return true;
  // A value the file holds already stays as it is written there ("0.033" is not cut to the
  // two places that a changed speed is written with).
  if (!Holds("INITIAL_SPEED", speed, ParseFloat))
    WriteKey("INITIAL_SPEED", "%.2f", static_cast<double>(speed));
  if (!Holds("NUM_META_BALLS", ballCount, ParseInt)) WriteKey("NUM_META_BALLS", "%d", ballCount);
  if (!Holds("ISO_LEVEL", isoLevel, ParseFloat))
    WriteKey("ISO_LEVEL", "%g", static_cast<double>(isoLevel));
  if (!Holds("MAX_TRIANGLES", triangleLimit, ParseInt))
    WriteKey("MAX_TRIANGLES", "%d", triangleLimit);
  if (!Holds("ENV_MAP_MULTIPLIER", multiplier, ParseFloat))
    WriteKey("ENV_MAP_MULTIPLIER", "%.2f", static_cast<double>(multiplier));
  if (!Holds("USE_TRUE_ENV_MAP", !fakeMapping, ParseYesNo))
    WriteKey("USE_TRUE_ENV_MAP", "%s", fakeMapping ? "No" : "Yes");
  if (!Holds("CHARGE", charge, ParseFloat)) WriteKey("CHARGE", "%.2f", static_cast<double>(charge));
  if (SystemConfig->Save(kBlobdanceConfig)) return true;
  SystemPrintf(kMsgWarning, "Could not save the settings to '%s': %s!\n", kBlobdanceConfig,
               SystemConfig->SaveFailure().c_str());
  return false;
}

bool nxMetaBalls::Open() {
  if (!nxOS2System::Open("Metaballs Nubrix Application")) {
    SystemPrintf(kMsgFatalError, "Error opening system!\n");
    return false;
  }
  nxTextureManager* textures = nullptr;
  // The texture manager is optional here: without one the palette steps are skipped and white
  // keeps its initial 0.
  if (nxFailed(driver3D->GetTextureManager(&textures))) textures = nullptr;
  if (textures) textures->SetVerbose(true);

  world->Initialize(&scfiSystem, driver3D, SystemConfig);
  // The demo draws no lightmapped polygons: there is nothing to cache.
  world->EnableLightingCache(false);
  // The library is optional: without it the texture comes from disk.
  if (platform::CanRead(kLibraryFile)) AddLibraryFile(world.get(), "standard", kLibraryFile);
  texture = AddTextureFile(world.get(), "stone", textureFileName, nullptr);
  if (!texture) {
    SystemPrintf(kMsgFatalError, "Could not load the texture '%s'!\n", textureFileName);
    return false;
  }
  world->Prepare(driver3D);

  if (textures) {
    textures->AllocPalette();
    if (nxFailed(textures->FindRGB(255, 255, 255, &white))) white = 0;
  }
  // Taken after the base class has opened, from the frame size then in force; DrawMesh projects
  // with these halves.
  halfHeight = FrameHeight / 2;
  halfWidth = FrameWidth / 2;
  return true;
}

void nxMetaBalls::SetSystemDefaults() {
  nxOS2System::SetSystemDefaults();
  std::snprintf(textureFileName, sizeof(textureFileName), "%s", kDefaultTexture);
}

void nxMetaBalls::Help() {
  nxOS2System::Help();
  SystemPrintf(kMsgStdout,
               "  -texture <name>    texture to map onto meta balls (default=stone4.gif)\n");
}

bool nxMetaBalls::ParseArg(const int argc, const char* const* argv, int& i) {
  if (StrCaseCmp(argv[i], "-texture") != 0) return nxOS2System::ParseArg(argc, argv, i);
  const char* const name = OptionValue(argc, argv, i);
  if (!name) return false;
  // A name that does not fit is refused, not cut, since a cut name would stand for another file.
  // The array holds 255 characters and the terminating zero.
  if (std::strlen(name) >= sizeof(textureFileName)) {
    SystemPrintf(kMsgFatalError, "Texture file name is longer than %d characters!\n",
                 static_cast<int>(sizeof(textureFileName) - 1));
    return false;
  }
  std::snprintf(textureFileName, sizeof(textureFileName), "%s", name);
  return true;
}

// Lies in 0.5 up to, but not including, 2: balls 0 to 3 get 0.83, 1.17, 1.5 and 1.83, then the
// remainder starts over and ball 4 gets 0.67. MoveBalls uses it both to scale the path and to set
// its pace.
float nxMetaBalls::BallRadius(const int i) {
  return std::fmod(static_cast<float>(i + 1) / 3.0f, 1.5f) + 0.5f;
}

// Entry i + 256 belongs to t = i / 256. Both mappings run from 0 to the multiplier but differ
// between: at t = 0.5 and multiplier 1 the fake one gives 0.75, the true one 1/6 + 0.5 = 0.67. The
// multiplier is part of the entries, hence the rebuild after a change.
void nxMetaBalls::BuildEnvTable() {
  for (int i = -256; i <= 256; i++) {
    const float t = static_cast<float>(i) * 0.00390625f;
    envTable[i + 256] =
        fakeMapping ? (t + 1.0f) * 0.5f * multiplier : (std::asin(t) / kPi + 0.5f) * multiplier;
  }
}

float nxMetaBalls::EnvLookup(const float x) const {
  const float at = (x + 1.0f) * 256.0f;
  // Written as a negation so that a NaN, which fails every comparison, is caught here too;
  // converting it to an index would be undefined. In range, the fraction is dropped: x = 0.6 gives
  // 409.6 and so entry 409.
  if (!(at >= 0.0f)) return envTable[0];
  if (at >= static_cast<float>(kBlobdanceEnvEntries - 1)) return envTable[kBlobdanceEnvEntries - 1];
  return envTable[static_cast<int>(at)];
}

// A change takes effect in the same frame, as NextFrame empties the event queue before it moves
// and draws. Speed has no lower bound: below zero the animation time runs backwards.
void nxMetaBalls::HandleKey(const int key) {
  switch (key) {
  case kKeyUp:
    multiplier += 0.01f;
    BuildEnvTable();
    break;
  case kKeyDown:
    multiplier -= 0.01f;
    BuildEnvTable();
    break;
  case kKeyLeft: speed -= 0.01f; break;
  case kKeyRight: speed += 0.01f; break;
  case kKeyPgup:
    // The zero positions last only until MoveBalls sets all of them later in the frame. The array
    // may move in memory, which is harmless because Polygonize passes its address anew each frame.
    if (ballCount < kBlobdanceMostBalls) balls.assign(++ballCount, nxVec3());
    break;
  case kKeyPgdn:
    if (ballCount > 0) balls.assign(--ballCount, nxVec3());
    break;
  case kKeyTab:
    fakeMapping = !fakeMapping;
    BuildEnvTable();
    break;
  case kKeyEsc: SystemShutdownFlag = true; break;
  default: break;
  }
}

void nxMetaBalls::NextFrame(const int elapsedTime, const int currentTime) {
  nxOS2System::NextFrame(elapsedTime, currentTime);
  // Each turn owns one event and frees it; the empty pointer from Get ends the loop. Events other
  // than key presses are dropped.
  while (const std::unique_ptr<nxInputEvent> event{eventQueue->Get()})
    if (event->Type == kEvKeyDown) HandleKey(event->key);

  const int now = SystemGetTime();
  if (firstFrame) {
    startTime = now;
    firstFrame = false;
  }
  // The first frame only starts the clock. The countdown then reaches 0 after 30 frames, so frame
  // 31 makes the first measurement: 600 ms for 30 frames gives a rate of 50.
  if (rateCountdown <= 0) {
    if (measured && now != lastRateTime)
      frameRate = static_cast<float>(kRateFrames) * 1000.0f /
                  static_cast<float>(Elapsed(lastRateTime, now));
    rateCountdown = kRateFrames;
    lastRateTime = now;
    measured = true;
  }
  // Time advances by the frame, not by the clock, so the dance goes faster at a higher frame rate.
  animationTime += speed;
  rateCountdown--;
  frameCount++;

  // A frame that cannot begin is left out, though the animation time and the frame count have
  // already moved on.
  if (driver3D->BeginDraw(kDraw3D | kDrawClearzbuffer | kDrawClearscreen) != kOk) return;
  nxDriverTexture* const handle = texture ? texture->GetDriverHandle() : nullptr;
  record->texture = handle;
  driver3D->StartPolygonFX(handle, kFxGouraud);
  driver3D->SetRenderState(kRenderZbufferTest, 1);
  driver3D->SetRenderState(kRenderPolygonMode, 1);
  AnimateAndDraw();
  driver3D->FinishPolygonFX();

  // BeginDraw stands first in the condition, so the 2D stage begins whether or not there is a rate
  // to show. Until the first measurement frameRate is 0 and no status is drawn.
  if (driver3D->BeginDraw(kDraw2D) == kOk && frameRate > 0) DrawStatus(now);
  driver3D->FinishDraw();
  driver3D->Print(nullptr);
}

// The order matters: the mesh is cut from the positions just set, and DrawMesh computes its
// normals from those same positions.
void nxMetaBalls::AnimateAndDraw() {
  MoveBalls();
  Polygonize();
  DrawMesh();
}

// Positions depend only on the time and the ball's number, never on the last position, so the ball
// count can change at any moment. At time 0 ball 0 stands at about (0, 2.27, 11). Depth stays
// within 9 to 13, inside the grid's 4 to 16.5.
void nxMetaBalls::MoveBalls() {
  const float t = animationTime;
  for (int i = 0; i < ballCount; i++) {
    const float r = BallRadius(i);
    balls[i].Set(4.0f * r * std::sin(r * t + kPi * static_cast<float>(i) / 4.0f),
                 3.0f * r * std::cos(1.4f * r * t + kPi * r / 6.0f),
                 2.0f * std::sin(1.3214f * r * t) + 11.0f);
  }
}

void nxMetaBalls::Polygonize() {
  triangleCount =
      polygonizer.Polygonize(balls.data(), ballCount, charge, isoLevel, triangles, triangleLimit);
  // Warned of once a run: a surface that is too large would otherwise repeat the message frame
  // after frame.
  if (polygonizer.LimitReached() && !limitReported) {
    limitReported = true;
    SystemPrintf(kMsgWarning,
                 "MAX_TRIANGLES = %d in '%s' is too few for the surface: it is drawn with "
                 "holes!\n",
                 triangleLimit, kBlobdanceConfig);
  }
}

// Shades and projects each triangle, and drops it whole as soon as one vertex faces away. The one
// record is refilled for every triangle, so vertices left by a dropped one are overwritten before
// the next draw.
void nxMetaBalls::DrawMesh() {
  const float hh = static_cast<float>(halfHeight), hw = static_cast<float>(halfWidth);
  for (int t = 0; t < triangleCount; t++) {
    bool facing = true;
    for (int k = 0; k < 3 && facing; k++) {
      // The corners are taken in reverse, 2, 1, 0, which turns the triangle's winding round for
      // the driver.
      const nxVec3& v = triangles[3 * t + 2 - k];
      nxVec3 n;
      for (int b = 0; b < ballCount; b++) {
        nxVec3 d(v.x - balls[b].x, v.y - balls[b].y, v.z - balls[b].z);
        const float length = d.Norm();
        // A vertex exactly on a ball's centre gets no direction from that ball, and the division
        // below would be by zero.
        if (length <= 0) continue;
        // Leaves a vector pointing away from the ball with length charge / distance squared, the
        // ball's own share of the field. With charge 3.5 at distance 2 the factor is 3.5 / 8, and
        // the length becomes 0.875. Near balls thus dominate the normal, which blends smoothly
        // where blobs merge.
        d *= charge / (length * length * length);
        n += d;
      }
      const float length = n.Norm();
      // Facing away, or no direction to shade by.
      if (n.z > 0 || !(length > 0) || !std::isfinite(length)) {
        facing = false;
        break;
      }
      n /= length;
      // Full brightness where the surface looks straight at the viewer, falling to 0 at the rim: a
      // normal of (0.6, 0, -0.8) gives 0.64.
      const float brightness = n.z * n.z;
      nxDrawVertexFX& out = record->vertices[k];
      // Perspective with the eye at z = -1. Both axes scale by half the height, so shapes keep
      // their proportions on a wide frame: at 640 x 480 the point (2, 1, 9) lands at 2 * 240 / 10
      // + 320 = 368 across and 1.1 * 240 = 264 down.
      out.sx = v.x * hh / (v.z + 1.0f) + hw;
      out.sy = (v.y / (v.z + 1.0f) + 1.0f) * hh;
      out.invZ = 1.0f / v.z;
      out.u = EnvLookup(n.x);
      out.v = EnvLookup(n.y);
      out.r = out.g = out.b = brightness;
    }
    if (facing) driver3D->DrawPolygonFX(record.get());
  }
}

void nxMetaBalls::DrawStatus(const int now) {
  const int w = FrameWidth, h = FrameHeight;
  // When no time has passed since the first frame the old mean stays, as the division would be by
  // zero.
  if (now != startTime)
    meanRate =
        1000.0f * static_cast<float>(frameCount) / static_cast<float>(Elapsed(startTime, now));
  WriteShadowed(0, 10, h - 48, white, "%d balls", ballCount);
  WriteShadowed(0, 10, h - 38, white, "rate: %.2f", static_cast<double>(frameRate));
  WriteShadowed(0, 10, h - 28, white, "mean rate: %.2f", static_cast<double>(meanRate));
  WriteShadowed(0, 10, h - 18, white, "triangles: %d", triangleCount);
  WriteShadowed(1, w - 10, h - 48, white, "%d x %d", w, h);
  WriteShadowed(1, w - 10, h - 38, white, "%.2f -- speed", static_cast<double>(speed));
  WriteShadowed(1, w - 10, h - 28, white, "%s environment mapping", fakeMapping ? "Fake" : "True");
  WriteShadowed(1, w - 10, h - 18, white, "%.2f -- env. mapping multiplier",
                static_cast<double>(multiplier));
  // The number in front is the right edge for centring, which WriteAligned strips off: 630 on a
  // frame 640 wide.
  WriteShadowed(2, 10, 10, white, "%d.Metaballs Demo based on Nubrix", w - 10);
}

// If any query to the driver fails, each character counts as 8 pixels: "640 x 480" is then 72
// wide.
int nxMetaBalls::TextWidth(const char* const text) const {
  int font = 0, width = 0;
  if (driver2DInfo && nxSucceeded(driver2DInfo->GetFontID(&font)) &&
      nxSucceeded(driver2DInfo->GetTextWidth(&width, font, text)))
    return width;
  return kCharWidth * static_cast<int>(std::strlen(text));
}

void nxMetaBalls::WriteAligned(const int alignment, int x, const int y, const int foreground,
                               const int background, const char* text) {
  switch (alignment) {
  case 1: x -= TextWidth(text); break;
  case 2: {
    char* rest = nullptr;
    // The prefix must go before the text is measured. "630.Metaballs Demo based on Nubrix" at x =
    // 10 leaves 30 characters, 240 pixels at 8 each, and starts at (10 + 630 - 240) / 2 = 200.
    // Without a number and a dot, end stays x and the text is centred on x itself.
    const long to = std::strtol(text, &rest, 10);
    int end = x;
    if (rest != text && *rest == '.') {
      end = static_cast<int>(to);
      text = rest + 1;
    }
    x = (x + end - TextWidth(text)) / 2;
    break;
  }
  default: break;
  }
  driver2D->Write(x, y, foreground, background, text);
}

void nxMetaBalls::WriteShadowed(const int alignment, const int x, const int y, const int colour,
                                const char* format, ...) {
  // Longer text is cut at 255 characters. It is formatted once and drawn twice.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The shadow, in colour 0, goes first so that the text is drawn over it.
  WriteAligned(alignment, x + 1, y - 1, 0, -1, text);
  WriteAligned(alignment, x, y, colour, -1, text);
}

int BlobdanceMain(const int argc, const char* const* argv) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Must exist before the program is constructed, since the constructor reads it through
  // SystemConfig. Declared first, it also outlives the program.
  const std::unique_ptr<nxConfigFile> config(new nxConfigFile(kBlobdanceConfig, ';'));
  SystemConfig = config.get();
  std::unique_ptr<nxMetaBalls> program(new nxMetaBalls());
  int status = 0;
  const bool initialized = program->Initialize(argc, argv, program->World()->GetConfig());
  // After -help, or an error the system printed and handed to the fatal-error hook, there is
  // nothing to add.
  if (program->StartStatus() != nxStartStatus::kStarted) {
    status = program->StartStatus() == nxStartStatus::kHelpShown ? 0 : 1;
  } else if (!initialized) {
    SystemPrintf(kMsgFatalError, "Error initializing system!\n");
    status = 1;
  } else if (!program->Open()) {
    status = 1;
  } else if (program->FramesAreOffscreen()) {
    // Off-screen nobody could watch, and only Esc in the window ends the dance.
    SystemPrintf(kMsgFatalError, "No display to show the balls on: blobdance needs one.\n");
    status = 1;
  } else {
    program->Loop();
    // Settings lost at the end are a run that failed, whatever the dance did.
    if (!program->SaveSettings()) status = 1;
  }
  // The program goes while SystemConfig still points to a live configuration; only then is the
  // pointer cleared, before config itself is freed on return.
  program.reset();
  SystemConfig = nullptr;
  ClearSystemAliveFlag();
  return status;
}
