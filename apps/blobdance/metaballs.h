// The metaballs demo: a few blobs whose surfaces merge, moving in front of the viewer,
// polygonized every frame and drawn environment-mapped and Gouraud-shaded through the 3D
// driver's FX polygons, with a status display. Settings live in "blobdance.cfg".
#ifndef NX_APPS_BLOBDANCE_METABALLS_H
#define NX_APPS_BLOBDANCE_METABALLS_H

#include <memory>
#include <vector>

#include "geom/vector3.h"
#include "polygonizer.h"
#include "system/iface/drawrecords.h"
#include "system/os2system.h"

class nxWorld;
class nxTextureHandle;

// The configuration file, read by the constructor and written back after a run.
extern const char* const kBlobdanceConfig;
// Most balls the demo moves, from the settings and with PgUp alike. Their blob stays within
// the polygonizer's grid at its front and sides; with more it would run out of the grid's front
// plane, and only a ring where the grid cuts it would be left to see.
const int kBlobdanceMostBalls = 7;
// Entries of the environment table: x in -1 .. 1 in steps of 1/256.
const int kBlobdanceEnvEntries = 513;

class nxMetaBalls : public nxOS2System {
 public:
  // Reads the section "Blobdance" of the configuration (SystemConfig, set before); a value
  // that is not one of its kind is refused with a message and the default taken.
  nxMetaBalls();
  ~nxMetaBalls() override;

  // Writes back the settings that differ from what the file holds, each after a comment that
  // followed its value on the line, and saves the file when anything changed; false after a
  // message when it cannot be saved. Only a run that started writes: a failed start leaves
  // the file as it was.
  bool SaveSettings();

  using nxOS2System::Open;
  // Opens the system and sets up the world, the library, the texture and the palette; false
  // after a message when any of it fails.
  bool Open();

  void NextFrame(int elapsedTime, int currentTime) override;
  void SetSystemDefaults() override;
  void Help() override;
  bool ParseArg(int argc, const char* const* argv, int& i) override;

  void HandleKey(int key);
  // Moves the balls, polygonizes them and draws the mesh (inside an FX run).
  void AnimateAndDraw();
  void MoveBalls();
  void Polygonize();
  void DrawMesh();
  void BuildEnvTable();
  // The table entry for x in -1 .. 1; x outside (or not a number) takes the nearest end.
  float EnvLookup(float x) const;
  // Alignment 0: text starts at x; 1: ends at x; 2: the text begins with "<w>." (removed) and
  // is centred between x and w. Widths are those of the 2D driver's font (TextWidth).
  void WriteAligned(int alignment, int x, int y, int foreground, int background, const char* text);
  // The width in pixels of the text in the 2D driver's font.
  int TextWidth(const char* text) const;
  void WriteShadowed(int alignment, int x, int y, int colour, const char* format, ...)
      __attribute__((format(printf, 6, 7)));

  // The radius of ball i's orbit.
  static float BallRadius(int i);

  nxWorld* World() const { return world.get(); }
  const char* TextureFileName() const { return textureFileName; }
  int BallCount() const { return ballCount; }
  const nxVec3* Balls() const { return balls.data(); }
  // The most triangles a frame's mesh has (MAX_TRIANGLES).
  int TriangleLimit() const { return triangleLimit; }
  int TriangleCount() const { return triangleCount; }
  const nxVec3* Triangles() const { return triangles.data(); }
  float Speed() const { return speed; }
  float Multiplier() const { return multiplier; }
  bool FakeMapping() const { return fakeMapping; }
  float FrameRate() const { return frameRate; }
  int FrameCount() const { return frameCount; }
  void SetAnimationTime(float time) { animationTime = time; }

 private:
  void ReadSettings();
  void DrawStatus(int now);

  std::unique_ptr<nxWorld> world;
  nxTextureHandle* texture = nullptr;
  std::unique_ptr<nxDrawRecordFX> record;
  int triangleCount = 0;
  int halfHeight = 0, halfWidth = 0;
  int ballCount = 3;
  // MAX_TRIANGLES: a surface that needs more is left open where the polygonizer stops.
  int triangleLimit = 2000;
  bool limitReported = false;
  std::vector<nxVec3> balls;
  std::vector<nxVec3> triangles;
  float frameRate = 0;
  float meanRate = 0;
  float isoLevel = 1.0f;
  float animationTime = 0;
  float charge = 3.5f;
  float speed = 0.03f;
  int rateCountdown = 0;
  int frameCount = 0;
  bool fakeMapping = false;
  float multiplier = 1.0f;
  nxMetaballPolygonizer polygonizer;

  float envTable[kBlobdanceEnvEntries];
  char textureFileName[256];
  int white = 0;
  bool firstFrame = true;
  int startTime = 0;
  bool measured = false;
  int lastRateTime = 0;
};

// The program: exit status 0 after a normal end, 1 when the system cannot be initialised or
// opened or the texture cannot be loaded.
int BlobdanceMain(int argc, const char* const* argv);

#endif
