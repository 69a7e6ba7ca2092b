// The engine's settings: what one world draws and lights with. The world owns them
// (nxWorld::options); its Initialize and ReadConfig, its option interface (nxWorldConfig) and
// the programs' commands write them; the engine reads those of the current world.
#ifndef NX_ENGINE_ENGINEOPTIONS_H
#define NX_ENGINE_ENGINEOPTIONS_H

// Texels per lightmap cell when the configuration names no other grid.
constexpr int kDefaultLightmapCellSize = 16;

struct nxEngineOptions {
  int FrameWidth = 0, FrameHeight = 0;     // frame size in pixels
  float FrameShiftX = 0, FrameShiftY = 0;  // projection centre: integer halves of the frame size
  int FieldOfView = 0;                     // screen x = x * FieldOfView / z + FrameShiftX
  float InvFieldOfView = 0;                // 1 / FieldOfView, kept in step with it

  int LightmapCellSize = kDefaultLightmapCellSize;           // texels per lightmap cell
  int AmbientRed = 20, AmbientGreen = 20, AmbientBlue = 20;  // given to each new sector
  int AmbientWhite = 20;       // the configuration value, already added to the three
  int ReflectLimit = 1;        // visits of one sector by one light frustum
  bool RadiosityOn = false;    // pseudo-radiosity during lighting
  bool AccurateThings = true;  // accurate shadows of things
  float CosinusFactor = 0.0f;  // default cosinus factor of lighting
  bool ForceRecalc = false;    // lightmaps are recomputed instead of read from the cache
  bool InhibitRecalc = false;  // the cache description is trusted without comparing
  bool DrawPortals = true;     // portals are drawn
  bool DrawThings = true;      // things and the static tree are drawn
  int LightingPass = 0;        // number of finished lighting passes

  float EngineLodDetail = 1.0f;     // level-of-detail factor of sprites
  int EngineSubTextureSize = 32;    // sub-texture size for dynamic lightmaps: power of 2, 0 off
  bool EngineDynLightCache = true;  // the dynamic-light cache switch

  // Sets FieldOfView and its inverse together (0 leaves the inverse 0).
  void SetFieldOfView(const int fov) {
    FieldOfView = fov;
    InvFieldOfView = fov ? 1.0f / fov : 0.0f;
  }
};

// The values the command line and the console may give the settings.
constexpr int kMinFieldOfView = 1, kMaxFieldOfView = 2000;
constexpr float kMinCosinusFactor = -1.0f, kMaxCosinusFactor = 1.0f;
// Visits of a sector by one light frustum: beyond this many the light is too dim to show.
constexpr int kMaxReflectLimit = 8;
// With pseudo-radiosity every visit more multiplies the time the lighting pass takes many times:
// above this many it takes minutes rather than seconds.
constexpr int kQuickRadiosityReflectLimit = 3;

// The settings of a fresh world: what the engine draws and lights with when no world is given.
extern const nxEngineOptions kDefaultEngineOptions;

// What one frame of nxWorld::Draw did.
struct nxFrameStats {
  int polygonsConsidered = 0;  // each drawn sector and thing adds its polygon count
  int polygonsDrawn = 0;       // polygons handed to polygon drawing
  int cbufferAccepted = 0;     // front-to-back polygons the coverage buffer let through
  int cbufferRejected = 0;     // ... and those it found hidden
  int portalsDrawn = 0;        // portals followed
};

#endif
