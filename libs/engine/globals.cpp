#include "engine/globals.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "system/iface/systeminterface.h"

nxSystemInterface* EngineSystem = nullptr;
nxWorld* CurrentWorld = nullptr;

int FrameWidth = 0, FrameHeight = 0;
float FrameShiftX = 0, FrameShiftY = 0;
int FieldOfView = 0;
float InvFieldOfView = 0;

int LightmapCellSize = 16;
int AmbientRed = 20, AmbientGreen = 20, AmbientBlue = 20;
int AmbientWhite = 20;
int ReflectLimit = 1;
bool RadiosityOn = false;
bool AccurateThings = true;
float CosinusFactor = 0.0f;
bool ForceRecalc = false;
bool InhibitRecalc = false;
bool DrawPortals = true;
bool DrawThings = true;
int LightingPass = 0;

int FramePolygonsConsidered = 0;
int FramePolygonsDrawn = 0;
int FrameCBufferAccepted = 0;
int FrameCBufferRejected = 0;
int FramePortalsDrawn = 0;

bool& EngineDrawPortals = DrawPortals;
bool& EngineDrawThings = DrawThings;
float& EngineCosinusFactor = CosinusFactor;
int& EngineFov = FieldOfView;
float& EngineInverseFov = InvFieldOfView;

float EngineLodDetail = 1.0f;
int EngineSubTextureSize = 32;
bool EngineDynLightCache = true;

namespace {
std::string firstError;
bool firstErrorSet = false;
}  // namespace

void EngineFirstErrorReset() {
  firstError.clear();
  firstErrorSet = false;
}

const char* EngineFirstError() { return firstError.c_str(); }

int32_t nxEnginePrintf(int type, const char* format, ...) {
  char text[1028];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if ((type == NX_MSG_INTERNAL_ERROR || type == NX_MSG_ERROR) && !firstErrorSet) {
    firstError = text;
    firstErrorSet = true;
  }
  if (!EngineSystem) return static_cast<int32_t>(0x80004005u);
  return EngineSystem->Print(type, text);
}
