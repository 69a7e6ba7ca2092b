#include "media/imgloader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "filebytes.h"
#include "imagefiles.h"
#include "media/bmpimage.h"
#include "media/gifimage.h"
#include "media/jpegimage.h"
#include "media/pngimage.h"
#include "media/rgbimage.h"
#include "media/tgaimage.h"
#include "testkit/scratch.h"
#include "system/iface/systeminterface.h"

namespace {

std::unique_ptr<nxRGBImage> Load(const Bytes& b) {
  return std::unique_ptr<nxRGBImage>(nxImageLoaderRegistry::Load(b.data(), b.size()));
}

// A 2x1 24-bit bitmap; byte 2 (the low byte of the file size) is what the TARGA loader reads
// as its image type.
Bytes Bitmap(size_t padding) {
  Bytes b;
  PutText(b, "BM");
  Put32LE(b, uint32_t(54 + 6 + padding));
  Put32LE(b, 0);
  Put32LE(b, 54);
  Put32LE(b, 40);
  Put32LE(b, 2);
  Put32LE(b, 1);
  Put16LE(b, 1);
  Put16LE(b, 24);
  for (int i = 0; i < 6; i++) Put32LE(b, 0);
  b.insert(b.end(), {1, 2, 3, 4, 5, 6});
  b.resize(b.size() + padding, 0);
  return b;
}

// Just enough of a system interface for LoadNamedFile.
class FileSystem : public nxSystemInterface {
 public:
  int opens = 0, closes = 0;
  nxResult QueryInterface(const nxIID&, void**) override { return kENointerface; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult GetWidth(int*) override { return kEFail; }
  nxResult GetHeight(int*) override { return kEFail; }
  nxResult GetFullScreen(bool*) override { return kEFail; }
  nxResult GetDepth(int*) override { return kEFail; }
  nxResult GetSubsystem(int, void**) override { return kEFail; }
  nxResult Print(nxMessageType, const char*) override { return kOk; }
  nxResult FOpen(const char* name, const char* mode, FILE** stream) override {
    opens++;
    *stream = std::fopen(name, mode);
    return kOk;
  }
  nxResult FClose(FILE* stream) override {
    closes++;
    std::fclose(stream);
    return kOk;
  }
  nxResult GetTime(int*) override { return kEFail; }
  nxResult Shutdown() override { return kOk; }
  nxResult IsShutdown(bool*) override { return kEFail; }
  nxResult ConfigGetInt(const char*, const char*, int*, int) override { return kEFail; }
  nxResult ConfigGetStr(const char*, const char*, const char**, const char*) override {
    return kEFail;
  }
  nxResult ConfigGetYesNo(const char*, const char*, bool*, bool) override { return kEFail; }
  nxResult QueueKeyEvent(int, bool) override { return kEFail; }
  nxResult QueueMouseEvent(int, bool, int, int, int) override { return kEFail; }
};

}  // namespace

// The loaders register themselves before main, in this order, and only once.
TEST(ImageLoaderRegistry, LoadersAreRegisteredInOrderBeforeMain) {
  const char* names[] = {"GIF", "PNG", "JPEG", "TARGA", "BMP"};
  const char* descriptions[] = {"CompuServe Graphics InterChange Format (GIF87a,GIF89a)",
                                "Portable Network Graphics", "JPEG image format",
                                "TARGA image format", "BitMap Image Format"};
  ASSERT_EQ(nxImageLoaderRegistry::GetLoaderCount(), 5);
  nxRegisterImageLoaders();
  ASSERT_EQ(nxImageLoaderRegistry::GetLoaderCount(), 5);
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(nxImageLoaderRegistry::GetLoader(i)->GetName(), names[i]);
    EXPECT_STREQ(nxImageLoaderRegistry::GetLoader(i)->GetDescription(), descriptions[i]);
  }
  EXPECT_EQ(nxImageLoaderRegistry::GetLoader(5), nullptr);
}

TEST(ImageLoaderRegistry, EachFormatReachesItsLoader) {
  // A GIF signature reaches only the GIF loader: a damaged GIF comes back as a GIF.
  Bytes gif;
  PutText(gif, "GIF89a");
  Put32LE(gif, 0x00010001);
  Put8(gif, 0);
  Put16LE(gif, 0);
  Put8(gif, '!');
  Put8(gif, 0x02);
  auto image = Load(gif);
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->GetStatusText(), "invalid GIF89 extension");

  // Byte 2 is 0x3C: no TARGA type, so the bitmap reaches the BMP loader last.
  image = Load(Bitmap(0));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  EXPECT_EQ(image->GetImageData()[0].red, 3);

  // Byte 2 is 2: the TARGA loader, asked before the BMP loader, takes it as a true-colour
  // TARGA (and finds it corrupt).
  const Bytes shadowed = Bitmap(256 + 2 - 60);
  ASSERT_EQ(shadowed[2], 2);
  image = Load(shadowed);
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->GetStatusText(), "image file corrupt");

  EXPECT_EQ(Load(Bytes{'x'}), nullptr);
  EXPECT_EQ(nxImageLoaderRegistry::Load(nullptr, 0), nullptr);
}

TEST(ImageLoaderRegistry, LoadFileAndLoadNamedFile) {
  const Bytes bmp = Bitmap(0);
  const nxtest::ScratchDir scratch("imgloader");
  scratch.Write("image.bmp", std::string(bmp.begin(), bmp.end()));
  const std::string name = scratch.File("image.bmp");

  FILE* f = std::fopen(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::unique_ptr<nxRGBImage> image(nxImageLoaderRegistry::LoadFile(f));
  std::fclose(f);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 2);

  FileSystem system;
  image.reset(nxImageLoaderRegistry::LoadNamedFile(&system, name.c_str()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetImageData()[1].blue, 4);
  EXPECT_EQ(system.opens, 1);
  EXPECT_EQ(system.closes, 1);

  image.reset(nxImageLoaderRegistry::LoadNamedFile(&system, scratch.File("missing.bmp").c_str()));
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(system.closes, 1);

  // A directory opens but has no size to read: refused, not a huge allocation.
  image.reset(nxImageLoaderRegistry::LoadNamedFile(&system, scratch.Path().c_str()));
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(system.closes, 2);
}

// A loader given a lower limit decodes an image that fits it as before and gives no pixels for
// one a pixel larger; the limit stays with that loader.
TEST(ImageFormatLoader, APixelLimitRefusesLargerImagesInEveryFormat) {
  const int w = 9, h = 7;
  const int64_t fits = (w + 1) * (h + 1);
  std::vector<int> indices;
  TgaFields tga = TgaTrueColour(w, h);
  BmpFields bmp;
  bmp.width = w;
  bmp.height = h;
  bmp.pixels.assign(size_t((w * 3 + 3) / 4 * 4 * h), 7);
  const PngFields png{w, h, 8, PNG_COLOR_TYPE_RGB, false, Bytes(size_t(w * h * 3), 0x5A), {}, {}};
  nxGifImageLoader gifLoader;
  nxPngImageLoader pngLoader;
  nxJpegImageLoader jpegLoader;
  nxTgaImageLoader tgaLoader;
  nxBmpImageLoader bmpLoader;
  const struct {
    const char* format;
    nxImageFormatLoader* loader;
    Bytes file;
  } cases[] = {
      {"GIF", &gifLoader, MakeGif(RandomGif(w, h, indices, 3, 4))},
      {"PNG", &pngLoader, EncodePng(png)},
      {"JPEG", &jpegLoader, EncodeJpeg(w, h, 3, Gradient(w, h, 3))},
      {"TARGA", &tgaLoader, MakeTga(tga)},
      {"BMP", &bmpLoader, MakeBmp(bmp)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.loader->GetMaxPixels(), kImageMaxPixels) << c.format;
    c.loader->SetMaxPixels(fits);
    std::unique_ptr<nxRGBImage> image(c.loader->Load(c.file.data(), c.file.size()));
    ASSERT_NE(image, nullptr) << c.format;
    EXPECT_EQ(image->GetStatus(), 0) << c.format << ": " << image->GetStatusText();
    EXPECT_EQ(image->GetWidth(), w) << c.format;
    EXPECT_NE(image->GetImageData(), nullptr) << c.format;

    c.loader->SetMaxPixels(fits - 1);
    image.reset(c.loader->Load(c.file.data(), c.file.size()));
    if (image) {
      EXPECT_EQ(image->GetImageData(), nullptr) << c.format;
      EXPECT_EQ(image->GetWidth() | image->GetHeight(), 0) << c.format;
      EXPECT_NE(image->GetStatus(), 0) << c.format << " says the image was read";
    }
    // The registry's loader of the format is another object, still at the default.
    for (int i = 0; i < nxImageLoaderRegistry::GetLoaderCount(); i++)
      EXPECT_EQ(nxImageLoaderRegistry::GetLoader(i)->GetMaxPixels(), kImageMaxPixels);
  }
}
