/*
 * Exercises the in-memory RGBA image: buffer sizes, filters that wrap at the edges, shrinking by
 * averaging, filtering or sampling, and reference counting. The pixel tests fill an image with
 * known values, run one operation and compare the result with neighbours or averages worked out
 * separately. Images returned by the class methods are deleted by the test, while those handed out
 * through the interface are dropped with Release. The last two tests also check that the module's
 * object count returns to where it began.
 */
#include "media/rgbimage.h"

#include <gtest/gtest.h>

#include "media/modobjects.h"

namespace {

// Every pixel gets distinct channels: red = 10 * x + y, green = x, blue = y, alpha = 7.
void FillPattern(nxRGBImage& image) {
  for (int y = 0; y < image.GetHeight(); y++)
    for (int x = 0; x < image.GetWidth(); x++) {
      // Rows follow one another at the image's width without a gap, so the spare room lies after
      // the last pixel and not beside each row.
      nxRGBPixel& p = image.GetImageData()[y * image.GetWidth() + x];
      // The largest image filled this way is 16x16, where red reaches 10 * 15 + 15 = 165, so no
      // channel wraps in its 8 bits.
      p = nxRGBPixel{uint8_t(10 * x + y), uint8_t(x), uint8_t(y), 7};
    }
}

nxRGBPixel At(const nxRGBImage& image, int x, int y) {
  return image.GetImageData()[y * image.GetWidth() + x];
}

bool Same(const nxRGBPixel& a, const nxRGBPixel& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Positions run row by row from the top left: 0 is up and left, 4 the centre, 5 the right-hand
// neighbour. The other eight weights stay zero, so the result depends on one pixel alone.
nxFilter3x3 Single3x3(int position, int weight = 1, int divisor = 1) {
  nxFilter3x3 f = {};
  f.weight[position] = weight;
  f.divisor = divisor;
  return f;
}

}  // namespace

TEST(RGBImage, SetSizeClearsTheBufferWithSpareRowAndColumn) {
  nxRGBImage image;
  EXPECT_EQ(image.GetImageData(), nullptr);
  ASSERT_TRUE(image.SetSize(3, 2));
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  // (3 + 1) * (2 + 1) pixels, all zero; the last one is spare room.
  for (int i = 0; i < 12; i++) {
    const nxRGBPixel& p = image.GetImageData()[i];
    EXPECT_EQ(p.red | p.green | p.blue | p.alpha, 0) << i;
  }
}

TEST(RGBImage, SetSizeRefusesNegativeAndOverflowingSizes) {
  // Zero sides are legal, negative ones are not. With the spare row and column, 65535x65535 would
  // need 65536 * 65536 = 4294967296 pixels, more than a 32-bit int holds, and 2147483647 overflows
  // as soon as one is added.
  struct Case {
    int width, height;
    bool ok;
  } cases[] = {
      {0, 0, true},          {1, 0, true},           {-1, 4, false},         {4, -1, false},
      {65535, 65535, false}, {2147483647, 2, false}, {2, 2147483647, false},
  };
  for (const Case& c : cases) {
    // A new image for each case, so that a refused size is seen to leave no buffer and no
    // dimensions behind.
    nxRGBImage image;
    EXPECT_EQ(image.SetSize(c.width, c.height), c.ok) << c.width << "x" << c.height;
    if (!c.ok) {
      EXPECT_EQ(image.GetImageData(), nullptr);
      EXPECT_EQ(image.GetWidth(), 0);
      EXPECT_EQ(image.GetHeight(), 0);
    }
  }
}

TEST(RGBImage, StatusTexts) {
  // A new image already reports success, so a failure shows only once a status has been set.
  nxRGBImage image;
  EXPECT_STREQ(image.GetStatusText(), "image successfully read");
  image.SetStatus(2);
  EXPECT_STREQ(image.GetStatusText(), "image file corrupt");
  image.SetStatus(3);
  EXPECT_STREQ(image.GetStatusText(), "wrong data format");
}

// One weight of 1 at each place of the kernel picks exactly the neighbour at that place; at
// the corners the neighbours wrap around to the opposite edges.
TEST(RGBImage, Filter3x3NeighboursWrapAround) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(4, 3));
  FillPattern(image);
  // The first centre wraps to the left and upwards, the second to the right and downwards, and the
  // third has all its neighbours inside the image.
  struct Case {
    int x, y;
  } centres[] = {{0, 0}, {3, 2}, {1, 1}};
  for (const Case& c : centres)
    for (int position = 0; position < 9; position++) {
      const nxFilter3x3 f = Single3x3(position);
      int r, g, b;
      nxRGBImage::Filter3x3(&f, image.GetImageData(), c.x, c.y, 4, 3, &r, &g, &b);
      // Adding the side before taking the remainder keeps the value from going negative. For
      // centre (0,0) and position 0, nx = (0 + 0 - 1 + 4) % 4 = 3 and ny = (0 + 0 - 1 + 3) % 3 =
      // 2, so red must be 32.
      const int nx = (c.x + position % 3 - 1 + 4) % 4;
      const int ny = (c.y + position / 3 - 1 + 3) % 3;
      EXPECT_EQ(r, 10 * nx + ny) << c.x << "," << c.y << " position " << position;
      EXPECT_EQ(g, nx);
      EXPECT_EQ(b, ny);
    }
}

TEST(RGBImage, Filter5x5NeighboursWrapAround) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(5, 6));
  FillPattern(image);
  for (int position = 0; position < 25; position++) {
    nxFilter5x5 f = {};
    f.weight[position] = 1;
    f.divisor = 1;
    int r, g, b;
    // Centre (0,1) lies close enough to the left and top edges for a reach of two to cross both.
    // Position 0 is column (0 - 2 + 5) % 5 = 3 and row (1 + 0 - 2 + 6) % 6 = 5.
    nxRGBImage::Filter5x5(&f, image.GetImageData(), 0, 1, 5, 6, &r, &g, &b);
    const int nx = (position % 5 - 2 + 5) % 5;
    const int ny = (1 + position / 5 - 2 + 6) % 6;
    EXPECT_EQ(g, nx) << position;
    EXPECT_EQ(b, ny) << position;
  }
}

TEST(RGBImage, FilterSumsAreDividedTowardZeroAndNotClamped) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(1, 1));
  image.GetImageData()[0] = nxRGBPixel{100, 3, 255, 0};
  // A 1x1 image is its own neighbour everywhere: all nine weights see the same pixel.
  nxFilter3x3 f = {{1, 1, 1, 1, -1, 1, 1, 1, 1}, 2};
  int r, g, b;
  nxRGBImage::Filter3x3(&f, image.GetImageData(), 0, 0, 1, 1, &r, &g, &b);
  EXPECT_EQ(r, 350);  // 7 * 100 / 2
  EXPECT_EQ(g, 10);   // 21 / 2
  EXPECT_EQ(b, 892);  // 1785 / 2
  f = Single3x3(4, -3, 2);
  nxRGBImage::Filter3x3(&f, image.GetImageData(), 0, 0, 1, 1, &r, &g, &b);
  EXPECT_EQ(g, -4);  // -9 / 2 truncates toward zero

  // The copies keep only the low 8 bits: 300 becomes 44, -4 becomes 252.
  f = Single3x3(4, 3, 1);
  nxRGBImage* copy = image.FilteredCopy(&f);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetImageData()[0].red, 44);
  EXPECT_EQ(copy->GetImageData()[0].green, 9);
  EXPECT_EQ(copy->GetImageData()[0].alpha, 0);
  delete copy;
  f = Single3x3(4, -3, 2);
  copy = image.FilteredCopy(&f);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetImageData()[0].green, 252);
  delete copy;
}

TEST(RGBImage, FilteredCopyFiltersEveryPixel) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(3, 2));
  FillPattern(image);
  const nxFilter3x3 right = Single3x3(5);  // the right-hand neighbour
  nxRGBImage* copy = image.FilteredCopy(&right);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetWidth(), 3);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) {
      // In the last column the neighbour is column (2 + 1) % 3 = 0. Alpha must be 0 although the
      // source has 7: filtering does not carry it over.
      const nxRGBPixel want = At(image, (x + 1) % 3, y);
      EXPECT_TRUE(Same(At(*copy, x, y), nxRGBPixel{want.red, want.green, want.blue, 0}))
          << x << "," << y;
    }
  delete copy;
}

TEST(RGBImage, MipMapStep1AveragesBlocks) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(4, 2));
  const uint8_t reds[8] = {10, 11, 200, 0, 13, 14, 255, 255};
  // Indices 0 to 3 are the top row and 4 to 7 the bottom one, so the left block is 0, 1, 4, 5. Its
  // green is 10 / 4 = 2 and the right block's 18 / 4 = 4, both truncated. The alpha of 99 must not
  // reach the result.
  for (int i = 0; i < 8; i++) image.GetImageData()[i] = nxRGBPixel{reds[i], uint8_t(i), 0, 99};
  nxRGBImage* mip = image.MipMap(1, nullptr, nullptr);
  ASSERT_NE(mip, nullptr);
  EXPECT_EQ(mip->GetWidth(), 2);
  EXPECT_EQ(mip->GetHeight(), 1);
  // (10 + 11 + 13 + 14) / 4 = 12; (200 + 0 + 255 + 255) / 4 = 177 (177.5 truncated).
  EXPECT_TRUE(Same(At(*mip, 0, 0), nxRGBPixel{12, 2, 0, 0}));
  EXPECT_TRUE(Same(At(*mip, 1, 0), nxRGBPixel{177, 4, 0, 0}));
  // The class method returns an image nobody holds a reference to, hence the plain delete.
  EXPECT_EQ(mip->GetRefCount(), 0);
  delete mip;
}

TEST(RGBImage, MipMapStep1FilteredOddSidesRunIntoSpareRoom) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(3, 3));
  FillPattern(image);
  const nxFilter3x3 identity = Single3x3(4);
  // 3 / 2 gives a 1x1 result, yet stepping through columns 0 and 2 of rows 0 and 2 yields four
  // pixels. They fit only because the buffer has (1 + 1) * (1 + 1) places; without the spare row
  // and column they would run past its end.
  nxRGBImage* mip = image.MipMap(1, &identity, nullptr);
  ASSERT_NE(mip, nullptr);
  EXPECT_EQ(mip->GetWidth(), 1);
  EXPECT_EQ(mip->GetHeight(), 1);
  // Source pixels (0,0), (2,0), (0,2), (2,2) fill the 2x2 buffer one after another.
  const int xs[4] = {0, 2, 0, 2}, ys[4] = {0, 0, 2, 2};
  for (int i = 0; i < 4; i++) {
    const nxRGBPixel want = At(image, xs[i], ys[i]);
    EXPECT_TRUE(Same(mip->GetImageData()[i], nxRGBPixel{want.red, want.green, want.blue, 0})) << i;
  }
  delete mip;
}

TEST(RGBImage, MipMapOfOnePixelIsEmptyButHasABuffer) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(1, 1));
  const nxFilter3x3 identity = Single3x3(4);
  // Both the plain and the filtered path must cope with 1 / 2 = 0 sides; the spare row and column
  // still leave a buffer of one pixel. The cast gives both list elements the same type, which the
  // loop needs.
  for (const nxFilter3x3* f : {static_cast<const nxFilter3x3*>(nullptr), &identity}) {
    nxRGBImage* mip = image.MipMap(1, f, nullptr);
    ASSERT_NE(mip, nullptr);
    EXPECT_EQ(mip->GetWidth(), 0);
    EXPECT_EQ(mip->GetHeight(), 0);
    EXPECT_NE(mip->GetImageData(), nullptr);
    delete mip;
  }
}

TEST(RGBImage, MipMapStep3AveragesTheQuarterAverages) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(64, 64));
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      image.GetImageData()[y * 64 + x] =
          nxRGBPixel{uint8_t((x * 37 + y * 11) % 256), uint8_t((x * y) % 251), uint8_t(x ^ y), 1};
  // Step 3 shrinks each side by 8, so each result pixel stands for an 8x8 block of the source.
  nxRGBImage* mip = image.MipMap(3, nullptr, nullptr);
  ASSERT_NE(mip, nullptr);
  ASSERT_EQ(mip->GetWidth(), 8);
  ASSERT_EQ(mip->GetHeight(), 8);
  // Truncated average of one 4x4 block, with i and j counted in blocks of four pixels.
  auto quarter = [&](int i, int j, int channel) {
    int sum = 0;
    for (int y = 4 * j; y < 4 * j + 4; y++)
      for (int x = 4 * i; x < 4 * i + 4; x++) {
        const nxRGBPixel& p = image.GetImageData()[y * 64 + x];
        sum += channel == 0 ? p.red : channel == 1 ? p.green : p.blue;
      }
    return sum / 16;
  };
  for (int j = 0; j < 8; j++)
    for (int i = 0; i < 8; i++)
      for (int channel = 0; channel < 3; channel++) {
        // The order of rounding matters, as each quarter is truncated before the four are
        // averaged. Quarter sums of 15, 15, 15 and 19 become 0, 0, 0 and 1 and give 0, where a
        // single average over the 64 pixels would give 64 / 64 = 1.
        const int want =
            (quarter(2 * i, 2 * j, channel) + quarter(2 * i + 1, 2 * j, channel) +
             quarter(2 * i, 2 * j + 1, channel) + quarter(2 * i + 1, 2 * j + 1, channel)) /
            4;
        const nxRGBPixel p = At(*mip, i, j);
        EXPECT_EQ(channel == 0   ? p.red
                  : channel == 1 ? p.green
                                 : p.blue,
                  want)
            << i << "," << j << " channel " << channel;
        EXPECT_EQ(p.alpha, 0);
      }
  delete mip;
}

TEST(RGBImage, MipMapStep2FiltersOneInsideEachBlock) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(8, 8));
  FillPattern(image);
  nxFilter5x5 identity = {};
  // Index 12 is row 2, column 2, the centre of the 5x5 kernel, so the filter returns the pixel it
  // is placed on.
  identity.weight[12] = 1;
  identity.divisor = 1;
  nxRGBImage* mip = image.MipMap(2, nullptr, &identity);
  ASSERT_NE(mip, nullptr);
  ASSERT_EQ(mip->GetWidth(), 2);
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 2; i++) {
      // The filter sits one pixel inside each 4x4 block: result (1,1) comes from source (5,5).
      // From there a reach of two covers columns 3 to 7, the whole block and one column before it.
      const nxRGBPixel want = At(image, 4 * i + 1, 4 * j + 1);
      EXPECT_TRUE(Same(At(*mip, i, j), nxRGBPixel{want.red, want.green, want.blue, 0}));
    }
  delete mip;
}

TEST(RGBImage, PointSampledMipMapCopiesWholePixels) {
  nxRGBImage image;
  ASSERT_TRUE(image.SetSize(16, 16));
  FillPattern(image);
  struct Case {
    int step, k;
  } cases[] = {{1, 2}, {2, 4}, {3, 8}, {5, 8}};
  for (const Case& c : cases) {
    nxRGBImage* mip = image.PointSampledMipMap(c.step);
    ASSERT_NE(mip, nullptr);
    ASSERT_EQ(mip->GetWidth(), 16 / c.k) << c.step;
    ASSERT_EQ(mip->GetHeight(), 16 / c.k);
    for (int j = 0; j < mip->GetHeight(); j++)
      for (int i = 0; i < mip->GetWidth(); i++)
        EXPECT_TRUE(Same(At(*mip, i, j), At(image, c.k * i, c.k * j))) << c.step;
    delete mip;
  }
}

TEST(RGBImage, ReferenceCountingAndTheModuleCount) {
  // Other objects may already be counted, so the checks are relative to this value.
  const int before = GetModuleObjects();
  nxRGBImage* image = new nxRGBImage;
  ASSERT_TRUE(image->SetSize(2, 2));
  EXPECT_EQ(image->AddRef(), 1u);
  EXPECT_EQ(GetModuleObjects(), before + 1);
  // A second reference to the same image must not count as another object.
  EXPECT_EQ(image->AddRef(), 2u);
  EXPECT_EQ(GetModuleObjects(), before + 1);
  EXPECT_EQ(image->Release(), 1u);
  EXPECT_EQ(image->Release(), 0u);  // deleted here; the sanitizer checks it is not used again
  EXPECT_EQ(GetModuleObjects(), before);
}

TEST(RGBImage, InterfaceReadsTheImageAndHandsOutReferencedMipMaps) {
  const int before = GetModuleObjects();
  nxRGBImage* image = new nxRGBImage;
  ASSERT_TRUE(image->SetSize(4, 6));
  FillPattern(*image);
  // The test's own reference keeps the image alive when the interface's is released near the end.
  image->AddRef();

  void* out = nullptr;
  ASSERT_EQ(image->QueryInterface(IID_nxImageInterface, &out), kOk);
  nxImageInterface* iface = static_cast<nxImageInterface*>(out);
  EXPECT_EQ(iface, image->GetImageInterface());
  // The image and its interface share one count: 1 from AddRef and 1 from the query. The next
  // query makes it 3, and the release after it brings it back to 2.
  EXPECT_EQ(image->GetRefCount(), 2);
  void* base = nullptr;
  ASSERT_EQ(iface->QueryInterface(IID_nxBase, &base), kOk);
  EXPECT_EQ(base, out);
  EXPECT_EQ(iface->Release(), 2u);
  // Starts out non-null, so that the check below proves a failed query clears it.
  void* none = &base;
  EXPECT_EQ(iface->QueryInterface(IID_nxClassFactory, &none), kENointerface);
  EXPECT_EQ(none, nullptr);

  nxRGBPixel* pixels = nullptr;
  int w = 0, h = 0, size = 0;
  EXPECT_EQ(iface->GetImageData(&pixels), kOk);
  EXPECT_EQ(iface->GetWidth(&w), kOk);
  EXPECT_EQ(iface->GetHeight(&h), kOk);
  EXPECT_EQ(iface->GetSize(&size), kOk);
  EXPECT_EQ(pixels, image->GetImageData());
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 6);
  // The size is in pixels, 4 * 6, and not in bytes.
  EXPECT_EQ(size, 24);

  nxImageInterface* mip = nullptr;
  ASSERT_EQ(iface->MipMap(1, nullptr, nullptr, &mip), kOk);
  ASSERT_NE(mip, nullptr);
  EXPECT_EQ(mip->GetWidth(&w), kOk);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(GetModuleObjects(), before + 2);
  // The mipmap arrives with a single reference, which belongs to the caller, so one Release ends
  // it.
  EXPECT_EQ(mip->Release(), 0u);

  nxImageInterface* sampled = nullptr;
  ASSERT_EQ(iface->PointSampledMipMap(2, &sampled), kOk);
  EXPECT_EQ(sampled->GetHeight(&h), kOk);
  // Step 2 samples every fourth row: 6 / 4 = 1.
  EXPECT_EQ(h, 1);
  EXPECT_EQ(sampled->Release(), 0u);

  EXPECT_EQ(iface->Release(), 1u);
  EXPECT_EQ(image->Release(), 0u);
  EXPECT_EQ(GetModuleObjects(), before);
}
