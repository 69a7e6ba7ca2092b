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
