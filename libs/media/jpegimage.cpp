#include "media/jpegimage.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "media/loaderlist.h"

// libjpeg reports fatal errors by a long jump back into Decode. Decode and the callbacks
// hold plain data only, so the jump skips no destructor.

namespace {

// The colour bytes of an nxRGBPixel read as one word, whatever the byte order.
const uint32_t kColourMask = [] {
  nxRGBPixel p{0xFF, 0xFF, 0xFF, 0};
  uint32_t word;
  std::memcpy(&word, &p, sizeof word);
  return word;
}();

void CopyPixel(nxRGBPixel* to, const unsigned char* from) {
  std::memcpy(to, from, sizeof(nxRGBPixel));
  to->alpha = 0;
}

// Copies count pixels with their alpha set to 0. Where SSE2 is there, the image's side is
// written past the cache as libjpeg's own output would be: nothing reads it before the whole
// image is decoded, and by then it would have been evicted anyway.
void CopyClearingAlpha(nxRGBPixel* to, const unsigned char* from, const size_t count) {
  size_t i = 0;
#ifdef __SSE2__
  for (; i < count && reinterpret_cast<uintptr_t>(to + i) % 16 != 0; i++)
    CopyPixel(to + i, from + i * 4);
  const __m128i mask = _mm_set1_epi32(int(kColourMask));
  for (; i + 4 <= count; i += 4) {
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_and_si128(q, mask));
  }
#else
  typedef uint32_t Quad __attribute__((vector_size(16)));
  const Quad mask = {kColourMask, kColourMask, kColourMask, kColourMask};
  unsigned char* const bytes = reinterpret_cast<unsigned char*>(to);
  for (; i + 4 <= count; i += 4) {
    Quad q;
    std::memcpy(&q, from + i * 4, sizeof q);
    q &= mask;
    std::memcpy(bytes + i * 4, &q, sizeof q);
  }
#endif
  for (; i < count; i++) CopyPixel(to + i, from + i * 4);
}

// Scratch rows start 4 bytes past a multiple of this (a cache line, beyond any vector width).
constexpr size_t kScratchAlign = 64;
// Most rows that one read hands out.
constexpr JDIMENSION kMaxBatch = 16;

struct nxJpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  // The decoded image's error text, which the fatal error fills in.
  char* text;
  size_t textSize;
};

void JpegErrorExit(j_common_ptr cinfo) {
  nxJpegErrorManager* const err = reinterpret_cast<nxJpegErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::snprintf(err->text, err->textSize, "%s", text);
  std::longjmp(err->jump, 1);
}

// Warnings (a damaged but readable file) are not printed.
void JpegOutputMessage(j_common_ptr) {}

struct nxJpegMemorySource {
  jpeg_source_mgr pub;
  boolean startOfFile;
};

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<nxJpegMemorySource*>(cinfo->src)->startOfFile = TRUE;
}

// The whole file is in the buffer from the start: asking for more means it is truncated.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EMPTY);
  return FALSE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  // A skip past the end leaves the buffer empty; the next read then fails.
  const size_t n = size_t(count) < src->bytes_in_buffer ? size_t(count) : src->bytes_in_buffer;
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

void SetMemorySource(j_decompress_ptr cinfo, const unsigned char* data, size_t size) {
  if (!cinfo->src)
    cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(nxJpegMemorySource)));
  jpeg_source_mgr* src = cinfo->src;
  src->init_source = InitSource;
  src->fill_input_buffer = FillInputBuffer;
  src->skip_input_data = SkipInputData;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = TermSource;
  src->next_input_byte = data;
  src->bytes_in_buffer = size;
}

}  // namespace

void nxJpegImage::Decode(const unsigned char* data, size_t size) {
  jpeg_decompress_struct cinfo;
  nxJpegErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegOutputMessage;
  errorText[0] = 0;
  err.text = errorText;
  err.textSize = sizeof errorText;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    status = kImageWrongFormat;
    return;
  }
  jpeg_create_decompress(&cinfo);
  // Without a backing store libjpeg fails cleanly instead of allocating without bound.
  cinfo.mem->max_memory_to_use = 256L * 1024 * 1024;
  SetMemorySource(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  if ((int64_t(cinfo.image_width) + 1) * (int64_t(cinfo.image_height) + 1) > GetMaxPixels())
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  // A file far too short for the size it declares is refused before anything is decoded:
  // libjpeg would fill every block the data do not reach with grey, in time that grows with
  // the declared size however little the file holds.
  if (int64_t(cinfo.image_width) * int64_t(cinfo.image_height) >
      kImageMaxPixelsPerByte * int64_t(size)) {
    std::snprintf(errorText, sizeof errorText, "%zu bytes are too few for %ux%u pixels", size,
                  unsigned(cinfo.image_width), unsigned(cinfo.image_height));
    jpeg_destroy_decompress(&cinfo);
    status = kImageWrongFormat;
    return;
  }
  // libjpeg turns colour and grey images into RGBA itself; other colour spaces go through a
  // row of their own components.
  const bool direct = cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB ||
                      cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (direct) cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (!SetSizeUncleared(int(cinfo.output_width), int(cinfo.output_height)))
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);

  if (direct) {
    const JDIMENSION w = cinfo.output_width;
    // libjpeg writes rows that start on a vector boundary with non-temporal stores: decoded
    // straight into the image they would leave the cache just before the alpha pass reads them
    // back. They decode instead into a few scratch rows that start 4 bytes past a boundary and
    // stay cached, and go into the image with their alpha cleared on the way.
    JDIMENSION batch =
        JDIMENSION(cinfo.rec_outbuf_height > cinfo.max_v_samp_factor ? cinfo.rec_outbuf_height
                                                                     : cinfo.max_v_samp_factor);
    if (batch < 1) batch = 1;
    if (batch > kMaxBatch) batch = kMaxBatch;
    const size_t stride = (size_t(w) * 4 + kScratchAlign - 1) / kScratchAlign * kScratchAlign;
    unsigned char* const scratch = static_cast<unsigned char*>((*cinfo.mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, stride * batch + kScratchAlign));
    const size_t skip =
        (kScratchAlign + 4 - reinterpret_cast<uintptr_t>(scratch) % kScratchAlign) % kScratchAlign;
    JSAMPROW rows[kMaxBatch];
    for (JDIMENSION r = 0; r < batch; r++) rows[r] = scratch + skip + r * stride;
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION first = cinfo.output_scanline;
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, batch);
      if (got == 0) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
      for (JDIMENSION r = 0; r < got; r++)
        CopyClearingAlpha(image + size_t(first + r) * w, rows[r], w);
    }
#ifdef __SSE2__
    _mm_sfence();
#endif
  } else {
    const int components = cinfo.output_components;
    if (components != 1 && components < 3) ERREXIT(&cinfo, JERR_BAD_J_COLORSPACE);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * JDIMENSION(components), 1);
    nxRGBPixel* dst = image;
    while (cinfo.output_scanline < cinfo.output_height) {
      if (jpeg_read_scanlines(&cinfo, row, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
      const JSAMPLE* src = row[0];
      for (JDIMENSION x = 0; x < cinfo.output_width; x++, dst++, src += components) {
        dst->alpha = 0;
        if (components == 1) dst->red = dst->green = dst->blue = src[0];
        else {
          dst->red = src[0];
          dst->green = src[1];
          dst->blue = src[2];
        }
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

nxRGBImage* nxJpegImageLoader::Load(const unsigned char* data, size_t size) {
  return nxDecodeImage<nxJpegImage>(data, size, GetMaxPixels());
}

void nxRegisterJpegImageLoader() {
  nxRegisterLoaderOnce<nxJpegImageLoader, nxImageLoaderRegistry>();
}
