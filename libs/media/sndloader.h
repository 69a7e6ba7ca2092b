// Sound format loaders and the process-wide registry that asks them in turn.
#ifndef NX_MEDIA_SNDLOADER_H
#define NX_MEDIA_SNDLOADER_H

#include <cstddef>
#include <cstdio>

class nxSoundData;
class nxSystemInterface;

// One static instance per format.
class nxSoundFormatLoader
{
public:
  virtual const char *GetName() const = 0;
  virtual const char *GetDescription() const = 0;
  virtual ~nxSoundFormatLoader() {}
  // New sound data, or null for data this loader does not recognise or cannot read in full.
  // Nothing is printed.
  virtual nxSoundData *Load(const unsigned char *data, size_t size) = 0;
};

class nxAiffSoundLoader : public nxSoundFormatLoader
{
public:
  const char *GetName() const override { return "AIFF"; }
  const char *GetDescription() const override { return "MacIntosh AIFF sound format"; }
  nxSoundData *Load(const unsigned char *data, size_t size) override;
};

class nxAuSoundLoader : public nxSoundFormatLoader
{
public:
  const char *GetName() const override { return "AU"; }
  const char *GetDescription() const override { return "Sun sound format"; }
  nxSoundData *Load(const unsigned char *data, size_t size) override;
};

class nxWavSoundLoader : public nxSoundFormatLoader
{
public:
  const char *GetName() const override { return "WAV"; }
  const char *GetDescription() const override { return "Microsoft WAV sound format"; }
  nxSoundData *Load(const unsigned char *data, size_t size) override;
};

class nxIffSoundLoader : public nxSoundFormatLoader
{
public:
  const char *GetName() const override { return "IFF"; }
  const char *GetDescription() const override { return "Amiga svx/iff sound format"; }
  nxSoundData *Load(const unsigned char *data, size_t size) override;
};

class nxSoundLoaderRegistry
{
public:
  static void Register(nxSoundFormatLoader *loader);
  // The first sound that a loader, asked in registration order, returns; null when all refuse.
  static nxSoundData *Load(const unsigned char *data, size_t size);
  // Reads the whole open file and loads it; null when it cannot be read.
  static nxSoundData *LoadFile(FILE *file);
  // Opens the file through the system interface; null when it cannot be opened.
  static nxSoundData *LoadNamedFile(nxSystemInterface *system, const char *name);

  static int GetLoaderCount();
  static nxSoundFormatLoader *GetLoader(int index);
};

// Registers the format loaders once each, in the order AIFF, AU, WAV, IFF. It runs before
// main in every program that loads sounds; calling it again does nothing.
void nxRegisterSoundLoaders();

void nxRegisterAiffSoundLoader();
void nxRegisterAuSoundLoader();
void nxRegisterWavSoundLoader();
void nxRegisterIffSoundLoader();

#endif
