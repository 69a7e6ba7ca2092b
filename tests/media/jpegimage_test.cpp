#include "media/jpegimage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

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
  for (int components : {3, 1}) {
    const Bytes samples = Gradient(16, 12, components);
    auto image = Load(EncodeJpeg(16, 12, components, samples));
    ASSERT_NE(image, nullptr) << components;
    EXPECT_EQ(image->GetStatus(), 0);
    EXPECT_STREQ(image->GetStatusText(), "image successfully read");
    ASSERT_EQ(image->GetWidth(), 16);
    ASSERT_EQ(image->GetHeight(), 12);
    for (int i = 0; i < 16 * 12; i++) {
      const nxRGBPixel& p = image->GetImageData()[i];
      const uint8_t got[3] = {p.red, p.green, p.blue};
      for (int c = 0; c < 3; c++) {
        const int want = samples[size_t(i * components + (components == 1 ? 0 : c))];
        EXPECT_NEAR(got[c], want, 6) << "pixel " << i << " channel " << c;
      }
      EXPECT_EQ(p.alpha, 0);
    }
    // The decoder writes the rows straight into the image; the spare room after them is
    // still cleared.
    for (int i = 16 * 12; i < 17 * 13; i++) {
      const nxRGBPixel& p = image->GetImageData()[i];
      EXPECT_EQ(p.red | p.green | p.blue | p.alpha, 0) << "spare pixel " << i;
    }
  }
}

TEST(JpegImage, OtherDataIsRefusedWithLibjpegsMessage) {
  Bytes b;
  PutText(b, "GIF89a this is no JPEG file");
  EXPECT_EQ(Load(b), nullptr);
  EXPECT_NE(std::string(nxJpegLastError()).find("JPEG"), std::string::npos) << nxJpegLastError();
  EXPECT_EQ(Load(Bytes()), nullptr);
}
