#include "media/jpegimage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "media/loaderlist.h"

// libjpeg reports fatal errors by a long jump back into Decode. Decode and the callbacks
// hold plain data only, so the jump skips no destructor.

namespace {

char jpegErrorText[256];

struct nxJpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::snprintf(jpegErrorText, sizeof jpegErrorText, "%s", text);
  std::longjmp(reinterpret_cast<nxJpegErrorManager*>(cinfo->err)->jump, 1);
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

const char* nxJpegLastError() { return jpegErrorText; }

void nxJpegImage::Decode(const unsigned char* data, size_t size) {
  jpeg_decompress_struct cinfo;
  nxJpegErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegOutputMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    status = NX_IMAGE_WRONG_FORMAT;
    return;
  }
  jpeg_create_decompress(&cinfo);
  // Without a backing store libjpeg fails cleanly instead of allocating without bound.
  cinfo.mem->max_memory_to_use = 256L * 1024 * 1024;
  SetMemorySource(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  if ((int64_t(cinfo.image_width) + 1) * (int64_t(cinfo.image_height) + 1) > NX_IMAGE_MAX_PIXELS)
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  jpeg_start_decompress(&cinfo);
  if (!SetSize(int(cinfo.output_width), int(cinfo.output_height)))
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);

  const int components = cinfo.output_components;
  if (components != 1 && components < 3) ERREXIT(&cinfo, JERR_BAD_J_COLORSPACE);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * JDIMENSION(components), 1);
  nxRGBPixel* dst = image;
  while (cinfo.output_scanline < cinfo.output_height) {
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
    const JSAMPLE* src = row[0];
    for (JDIMENSION x = 0; x < cinfo.output_width; x++, dst++, src += components) {
      if (components == 1) dst->red = dst->green = dst->blue = src[0];
      else {
        dst->red = src[0];
        dst->green = src[1];
        dst->blue = src[2];
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

nxRGBImage* nxJpegImageLoader::Load(const unsigned char* data, size_t size) {
  return nxDecodeImage<nxJpegImage>(data, size);
}

void nxRegisterJpegImageLoader() {
  nxRegisterLoaderOnce<nxJpegImageLoader, nxImageLoaderRegistry>();
}
