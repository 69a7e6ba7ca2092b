#include "media/pngimage.h"

#include <cstdlib>
#include <cstring>

#include <png.h>

#include "media/loaderlist.h"

// libpng reports errors by a long jump back into ReadPng. Everything between the jump point
// and the library calls (ReadPng, the callbacks) holds plain data only, so the jump skips no
// destructor.

static void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

static void PngWarning(png_structp, png_const_charp) {}

static void PngRead(png_structp png, png_bytep out, size_t length) {
  nxPngImage* image = static_cast<nxPngImage*>(png_get_io_ptr(png));
  if (image->remaining < length) png_error(png, "Read Error");
  std::memcpy(out, image->cursor, length);
  image->cursor += length;
  image->remaining -= length;
}

// libpng sizes a chunk's buffer by the length the chunk declares, before reading it. No chunk
// holds more than the bytes left in the file, so larger requests are refused (libpng then
// reports the chunk, and the missing data end the read); libpng's own working buffers (rows of
// at most 32767 pixels, the inflate window) fit in the headroom.
static png_voidp PngMalloc(png_structp png, png_alloc_size_t size) {
  const png_alloc_size_t headroom = png_alloc_size_t(1) << 20;
  const nxPngImage* image = static_cast<const nxPngImage*>(png_get_mem_ptr(png));
  if (size > image->remaining + headroom) return nullptr;
  return std::malloc(size);
}

static void PngFree(png_structp, png_voidp p) { std::free(p); }

static bool ReadPng(nxPngImage* image) {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning,
                                             image, PngMalloc, PngFree);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
  if (!endInfo) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_read_struct(&png, &info, &endInfo);
    return false;
  }
  // Sizes beyond what an image may hold are refused before libpng allocates rows for them, and
  // compressed chunks may not unpack to more than the whole file.
  png_set_user_limits(png, 0x7FFF, 0x7FFF);
  png_set_chunk_malloc_max(png, image->remaining);
  png_set_read_fn(png, image, PngRead);
  png_read_info(png, info);
  png_uint_32 width, height;
  int bitDepth, colorType, interlace;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

  png_set_strip_16(png);
  if (colorType & PNG_COLOR_MASK_PALETTE) png_set_expand(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) {
    // Grey below 8 bits is scaled to the full byte range, not merely unpacked.
    if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0, PNG_FILLER_AFTER);
  if (bitDepth < 8) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  if (!image->SetSize(int(width), int(height))) png_error(png, "image too large");
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row size");
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!rows) png_error(png, "out of memory");
  nxRGBPixel* pixels = image->GetImageData();
  for (png_uint_32 i = 0; i < height; i++)
    rows[i] = reinterpret_cast<png_bytep>(pixels + size_t(i) * width);
  png_read_image(png, rows);
  png_read_end(png, endInfo);
  png_destroy_read_struct(&png, &info, &endInfo);
  std::free(rows);
  return true;
}

void nxPngImage::Decode(const unsigned char* data, size_t size) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    status = kImageWrongFormat;
    return;
  }
  cursor = data;
  remaining = size;
  if (!ReadPng(this)) status = kImageCorrupt;
  cursor = nullptr;
  remaining = 0;
}

nxRGBImage* nxPngImageLoader::Load(const unsigned char* data, size_t size) {
  return nxDecodeImage<nxPngImage>(data, size, GetMaxPixels());
}

void nxRegisterPngImageLoader() { nxRegisterLoaderOnce<nxPngImageLoader, nxImageLoaderRegistry>(); }
