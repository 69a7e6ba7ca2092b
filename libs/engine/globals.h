// Engine-wide settings and the engine's message output.
//
// One set of values per process: the world's Initialize and ReadConfig and the engine's option
// interface (nxWorldConfig) write them, every part of the engine reads them. They outlive any
// one world.
#ifndef NX_ENGINE_GLOBALS_H
#define NX_ENGINE_GLOBALS_H

#include <cstdint>

class nxSystemInterface;
class nxWorld;

extern nxSystemInterface* EngineSystem;  // message output, files, time
extern nxWorld* CurrentWorld;            // the world the engine works on

extern int FrameWidth, FrameHeight;     // frame size in pixels
extern float FrameShiftX, FrameShiftY;  // projection centre: integer halves of the frame size
extern int FieldOfView;                 // screen x = x * FieldOfView / z + FrameShiftX
extern float InvFieldOfView;            // 1 / FieldOfView, kept in step with it

extern int LightmapCellSize;                       // texels per lightmap cell
extern int AmbientRed, AmbientGreen, AmbientBlue;  // ambient colour given to each new sector
extern int AmbientWhite;     // the configuration value, already added to the three
extern int ReflectLimit;     // visits of one sector by one light frustum
extern bool RadiosityOn;     // pseudo-radiosity during lighting
extern bool AccurateThings;  // accurate shadows of things
extern float CosinusFactor;  // world default cosinus factor of lighting
extern bool ForceRecalc;     // lightmaps are recomputed instead of read from the cache
extern bool InhibitRecalc;   // the cache description is trusted without comparing
extern bool DrawPortals;     // portals are drawn
extern bool DrawThings;      // things and the static tree are drawn
extern int LightingPass;     // number of finished lighting passes

// Statistics of the last frame, reset by nxWorld::Draw.
extern int FramePolygonsConsidered;  // each drawn sector and thing adds its polygon count
extern int FramePolygonsDrawn;       // polygons handed to polygon drawing
extern int FrameCBufferAccepted;     // front-to-back polygons the coverage buffer let through
extern int FrameCBufferRejected;     // ... and those it found hidden
extern int FramePortalsDrawn;        // portals followed

// The names the programs use for the same settings (they are the same variables).
extern bool& EngineDrawPortals;
extern bool& EngineDrawThings;
extern float& EngineCosinusFactor;
extern int& EngineFov;
extern float& EngineInverseFov;

extern float EngineLodDetail;     // level-of-detail factor of sprites, initially 1
extern int EngineSubTextureSize;  // sub-texture size for dynamic lightmaps: power of 2, 0 off
extern bool EngineDynLightCache;  // the dynamic-light cache switch

// Message types as the system's SystemPrintf takes them.
enum {
  NX_MSG_INTERNAL_ERROR = 1,
  NX_MSG_ERROR = 2,
  NX_MSG_WARNING = 3,
  NX_MSG_NOTICE = 4,
  NX_MSG_CONSOLE = 5,
  NX_MSG_STDOUT = 6,
  NX_MSG_DEBUG = 7
};

// Formats a message (at most 1027 characters; longer texts are cut) and passes it with its type
// to EngineSystem's Print. Returns Print's result, or -1 while the engine has no system.
int32_t nxEnginePrintf(int type, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// The first error message the engine printed since EngineFirstErrorReset, "" when none: what a
// program names as the reason of a load that failed.
void EngineFirstErrorReset();
const char* EngineFirstError();

#endif
