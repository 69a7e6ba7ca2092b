// Sound format loaders and the process-wide registry that asks them in turn.
#ifndef NX_MEDIA_SNDLOADER_H
#define NX_MEDIA_SNDLOADER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

class nxSoundData;
class nxSystemInterface;

// Sample rates a sound file may declare, in Hz; the loaders refuse others as damage (converting
// a sound of 1 Hz to a playing rate would ask for gigabytes). kSoundRateError names them.
constexpr int kSoundMinRate = 1000;
constexpr int kSoundMaxRate = 384000;
constexpr char kSoundRateError[] = "sample rate outside 1000..384000 Hz";

// One static instance per format.
class nxSoundFormatLoader {
 public:
  virtual const char* GetName() const = 0;
  virtual const char* GetDescription() const = 0;
  virtual ~nxSoundFormatLoader() {}
  // New sound data, or null for data this loader does not recognise or cannot read in full.
  // Nothing is printed.
  virtual nxSoundData* Load(const unsigned char* data, size_t size) = 0;

  // Why the last Load gave null; "" after a load that succeeded.
  const char* GetLoadError() const { return loadError; }

 protected:
  // The null result of a refused load, with its reason.
  nxSoundData* Refuse(const char* why) {
    loadError = why;
    return nullptr;
  }
  // The result of a load whose data were good: null only when memory ran out.
  nxSoundData* Loaded(nxSoundData* sound) {
    loadError = sound ? "" : "out of memory";
    return sound;
  }
  static bool PlausibleRate(uint32_t rate) {
    return rate >= uint32_t(kSoundMinRate) && rate <= uint32_t(kSoundMaxRate);
  }

 private:
  const char* loadError = "";
};

class nxAiffSoundLoader : public nxSoundFormatLoader {
 public:
  const char* GetName() const override { return "AIFF"; }
  const char* GetDescription() const override { return "MacIntosh AIFF sound format"; }
  nxSoundData* Load(const unsigned char* data, size_t size) override;
};

class nxAuSoundLoader : public nxSoundFormatLoader {
 public:
  const char* GetName() const override { return "AU"; }
  const char* GetDescription() const override { return "Sun sound format"; }
  nxSoundData* Load(const unsigned char* data, size_t size) override;
};

class nxWavSoundLoader : public nxSoundFormatLoader {
 public:
  const char* GetName() const override { return "WAV"; }
  const char* GetDescription() const override { return "Microsoft WAV sound format"; }
  nxSoundData* Load(const unsigned char* data, size_t size) override;
};

class nxIffSoundLoader : public nxSoundFormatLoader {
 public:
  const char* GetName() const override { return "IFF"; }
  const char* GetDescription() const override { return "Amiga svx/iff sound format"; }
  nxSoundData* Load(const unsigned char* data, size_t size) override;
};

class nxSoundLoaderRegistry {
 public:
  static void Register(nxSoundFormatLoader* loader);
  // The first sound that a loader, asked in registration order, returns; null when all refuse.
  static nxSoundData* Load(const unsigned char* data, size_t size);
  // Reads the whole open file and loads it; null when it cannot be read.
  static nxSoundData* LoadFile(FILE* file);
  // Opens the file through the system interface; null when it cannot be opened.
  static nxSoundData* LoadNamedFile(nxSystemInterface* system, const char* name);

  static int GetLoaderCount();
  static nxSoundFormatLoader* GetLoader(int index);
};

// Registers the format loaders once each, in the order AIFF, AU, WAV, IFF. It runs before
// main in every program that loads sounds; calling it again does nothing.
void nxRegisterSoundLoaders();

void nxRegisterAiffSoundLoader();
void nxRegisterAuSoundLoader();
void nxRegisterWavSoundLoader();
void nxRegisterIffSoundLoader();

#endif
