// The checks the image and sound fuzz targets make on what a reader returns.
#ifndef NX_TESTS_FUZZ_FUZZ_MEDIA_H
#define NX_TESTS_FUZZ_FUZZ_MEDIA_H

class nxRGBImage;
class nxSoundData;

namespace nxfuzz {

// Reads every pixel of a decoded image and makes its mipmaps, so that a size that does not
// match the buffer is found, then deletes the image. Null is fine.
void CheckImage(nxRGBImage* image);
// Reads every sample of a decoded sound and converts it as a sound renderer would, then
// deletes the sound. Null is fine.
void CheckSound(nxSoundData* sound);

}  // namespace nxfuzz

#endif
