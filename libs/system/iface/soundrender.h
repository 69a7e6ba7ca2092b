// The sound renderer plug-in, its listener and its sources.
#ifndef NX_SYSTEM_IFACE_SOUNDRENDER_H
#define NX_SYSTEM_IFACE_SOUNDRENDER_H

#include "system/iface/base.h"

class nxSoundData;

// {F82D8FE7-9F19-11D2-811C-00606723088E}
constexpr nxIID IID_nxSoundRender = {
    0xF82D8FE7, 0x9F19, 0x11D2, {0x81, 0x1C, 0x00, 0x60, 0x67, 0x23, 0x08, 0x8E}};
// The sound plug-in's factory (an nxPluginFactory): {F82D8FE8-9F19-11D2-811C-00606723088E}
constexpr nxIID IID_nxSoundRenderFactory = {
    0xF82D8FE8, 0x9F19, 0x11D2, {0x81, 0x1C, 0x00, 0x60, 0x67, 0x23, 0x08, 0x8E}};

class nxSoundListener : public nxBase {
 public:
  virtual nxResult SetPosition(float x, float y, float z) = 0;
  // Forward and up vectors in world coordinates.
  virtual nxResult SetDirection(float forwardX, float forwardY, float forwardZ, float upX,
                                float upY, float upZ) = 0;
};

class nxSoundSource : public nxBase {
 public:
  // Mode 0 plays once.
  virtual nxResult Play(int mode) = 0;
  virtual nxResult Stop() = 0;
  virtual nxResult SetPosition(float x, float y, float z) = 0;
};

class nxSoundRender : public nxBase {
 public:
  virtual nxResult Open() = 0;
  virtual nxResult Close() = 0;
  // Once a frame.
  virtual nxResult Update() = 0;
  // Volume 0..1.
  virtual nxResult SetVolume(float volume) = 0;
  virtual nxResult GetVolume(float* volume) = 0;
  // Plays the sound once.
  virtual nxResult PlayEphemeral(nxSoundData* sound) = 0;
  // Null when the renderer has no listener; the listener comes without a reference.
  virtual nxResult GetListener(nxSoundListener** listener) = 0;
  // The source comes with one reference; null when none is made.
  virtual nxResult CreateSource(nxSoundSource** source, nxSoundData* sound) = 0;
};

#endif
