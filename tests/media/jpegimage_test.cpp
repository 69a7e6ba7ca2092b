#include "media/jpegimage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

#include "filebytes.h"

namespace
{

// Encodes through libjpeg itself (its default error handling ends the test program on an
// encoder fault, which the fixed inputs below never cause).
Bytes EncodeJpeg(int width, int height, int components, const Bytes &samples)
{
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height)
  {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * JDIMENSION(width * components));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::unique_ptr<nxRGBImage> Load(const Bytes &b)
{
  nxJpegImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

// Smooth colours survive quality 100 within a few steps.
Bytes Gradient(int width, int height, int components)
{
  Bytes s;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      for (int c = 0; c < components; c++)
        Put8(s, 40 + x * 6 + y * 3 + c * 40);
  return s;
}

} // namespace

TEST(JpegImage, ColourAndGreyDecodeToTheirPixels)
{
  for (int components : {3, 1})
  {
    const Bytes samples = Gradient(16, 12, components);
    auto image = Load(EncodeJpeg(16, 12, components, samples));
    ASSERT_NE(image, nullptr) << components;
    EXPECT_EQ(image->GetStatus(), 0);
    EXPECT_STREQ(image->GetStatusText(), "image successfully read");
    ASSERT_EQ(image->GetWidth(), 16);
    ASSERT_EQ(image->GetHeight(), 12);
    for (int i = 0; i < 16 * 12; i++)
    {
      const nxRGBPixel &p = image->GetImageData()[i];
      const uint8_t got[3] = {p.red, p.green, p.blue};
      for (int c = 0; c < 3; c++)
      {
        const int want = samples[size_t(i * components + (components == 1 ? 0 : c))];
        EXPECT_NEAR(got[c], want, 6) << "pixel " << i << " channel " << c;
      }
      EXPECT_EQ(p.alpha, 0);
    }
  }
}

TEST(JpegImage, OtherDataIsRefusedWithLibjpegsMessage)
{
  Bytes b;
  PutText(b, "GIF89a this is no JPEG file");
  EXPECT_EQ(Load(b), nullptr);
  EXPECT_NE(std::string(nxJpegLastError()).find("JPEG"), std::string::npos) << nxJpegLastError();
  EXPECT_EQ(Load(Bytes()), nullptr);
}

// A damaged JPEG is treated like a file of another format.
TEST(JpegImage, EveryTruncatedPrefixIsRefused)
{
  const Bytes full = EncodeJpeg(9, 7, 3, Gradient(9, 7, 3));
  ASSERT_NE(Load(full), nullptr);
  for (size_t n = 0; n < full.size(); n++)
    EXPECT_EQ(Load(Bytes(full.begin(), full.begin() + long(n))), nullptr) << n;
}

TEST(JpegImage, CorruptedBytesNeverCrash)
{
  const Bytes full = EncodeJpeg(16, 16, 3, Gradient(16, 16, 3));
  TestRandom rnd(6);
  for (int round = 0; round < 1000; round++)
  {
    Bytes b = full;
    for (int k = 0; k < 2; k++)
      b[size_t(rnd.Below(int(b.size())))] = uint8_t(rnd.Next());
    nxJpegImage image;
    image.Decode(b.data(), b.size());
  }
}
