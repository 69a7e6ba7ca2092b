#include "media/jpegimage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "filebytes.h"
#include "imagefiles.h"

namespace {

std::unique_ptr<nxRGBImage> Load(const Bytes& b) {
  nxJpegImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

}  // namespace

TEST(JpegImage, ColourAndGreyDecodeToTheirPixels) {
  // Rows go through a few scratch rows at a time: sizes whose width is no multiple of the four
  // pixels copied together and whose height leaves a part batch at the end.
  const struct { int width, height; } sizes[] = {{16, 12}, {19, 9}, {1, 3}};
  for (const auto& size : sizes)
    for (int components : {3, 1}) {
      const int w = size.width, h = size.height;
      const Bytes samples = Gradient(w, h, components);
      auto image = Load(EncodeJpeg(w, h, components, samples));
      ASSERT_NE(image, nullptr) << w << "x" << h << " " << components;
      EXPECT_EQ(image->GetStatus(), 0);
      EXPECT_STREQ(image->GetStatusText(), "image successfully read");
      ASSERT_EQ(image->GetWidth(), w);
      ASSERT_EQ(image->GetHeight(), h);
      for (int i = 0; i < w * h; i++) {
        const nxRGBPixel& p = image->GetImageData()[i];
        const uint8_t got[3] = {p.red, p.green, p.blue};
        for (int c = 0; c < 3; c++) {
          const int want = samples[size_t(i * components + (components == 1 ? 0 : c))];
          EXPECT_NEAR(got[c], want, 6) << w << "x" << h << " pixel " << i << " channel " << c;
        }
        EXPECT_EQ(p.alpha, 0);
      }
      // The spare room after the rows is still cleared.
      for (int i = w * h; i < (w + 1) * (h + 1); i++) {
        const nxRGBPixel& p = image->GetImageData()[i];
        EXPECT_EQ(p.red | p.green | p.blue | p.alpha, 0) << "spare pixel " << i;
      }
    }
}

TEST(JpegImage, OtherDataIsRefusedWithLibjpegsMessage) {
  Bytes b;
  PutText(b, "GIF89a this is no JPEG file");
  EXPECT_EQ(Load(b), nullptr);
  EXPECT_EQ(Load(Bytes()), nullptr);
  // The message is the decode's own: a good file decoded after a refused one has none, and
  // the refused one keeps its own.
  nxJpegImage refused, good;
  refused.Decode(b.data(), b.size());
  const Bytes jpeg = EncodeJpeg(3, 2, 1, Gradient(3, 2, 1));
  good.Decode(jpeg.data(), jpeg.size());
  EXPECT_EQ(good.GetStatus(), 0);
  EXPECT_STREQ(good.GetErrorText(), "");
  EXPECT_NE(std::string(refused.GetErrorText()).find("JPEG"), std::string::npos)
      << refused.GetErrorText();
}

namespace {

// A flat picture of one grey (or one colour, 4:2:0) encoded as small as libjpeg can: Huffman
// tables made for the image, baseline or progressive.
Bytes FlatJpeg(int width, int height, int components, bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 50, TRUE);
  cinfo.optimize_coding = TRUE;
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const Bytes row(size_t(width * components), 0x70);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(row.data())};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The file with the height and width of its start-of-frame marker (baseline or progressive)
// replaced.
Bytes Resized(Bytes jpeg, int width, int height) {
  for (size_t i = 0; i + 9 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  ADD_FAILURE() << "no start of frame";
  return jpeg;
}

}  // namespace

// A file whose data end right after the first blocks while its header declares 100 million
// pixels is refused before decoding (libjpeg would fill the rest with grey, seconds of work),
// and says why.
TEST(JpegImage, DataFarTooShortForTheDeclaredSizeIsRefused) {
  for (const bool progressive : {false, true})
    for (const int components : {1, 3}) {
      const Bytes small = FlatJpeg(16, 16, components, progressive);
      const Bytes huge = Resized(small, 10000, 10000);
      EXPECT_EQ(Load(huge), nullptr) << small.size() << " bytes, progressive " << progressive;
      nxJpegImage image;
      image.Decode(huge.data(), huge.size());
      EXPECT_EQ(image.GetWidth(), 0);
      EXPECT_NE(std::string(image.GetErrorText()).find("too few for 10000x10000 pixels"),
                std::string::npos)
          << image.GetErrorText();
    }
}

// The flattest pictures an encoder writes hold far more bytes than the limit asks for: they
// still load, whole.
TEST(JpegImage, TheFlattestRealFilesStillLoad) {
  for (const bool progressive : {false, true})
    for (const int components : {1, 3}) {
      const int w = 1024, h = 768;
      const Bytes file = FlatJpeg(w, h, components, progressive);
      auto image = Load(file);
      ASSERT_NE(image, nullptr) << file.size() << " bytes, progressive " << progressive;
      EXPECT_EQ(image->GetStatus(), 0);
      ASSERT_EQ(image->GetWidth(), w);
      const nxRGBPixel last = image->GetImageData()[w * h - 1];
      EXPECT_NEAR(last.red, 0x70, 3);
      EXPECT_NEAR(last.blue, 0x70, 3);
    }
}
