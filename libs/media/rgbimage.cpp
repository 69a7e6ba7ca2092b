/*
 * Holds an image's pixel buffer and reference count, and makes reduced or filtered copies.
 * Allocate creates the buffer with room for one spare row and column, which the filtered
 * reductions may write into. Each copy is a separate image whose count starts at 0, so whoever
 * receives it has to take a reference or delete it. Calls arriving through the embedded interface
 * are passed to the owning image, and copies returned that way already carry one reference. The
 * count is changed without locking.
 */
#include "media/rgbimage.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "media/modobjects.h"

// ---------------------------------------------------------------------------------------------
// Embedded interface

nxRGBImage* nxRGBImageInterface::Owner() {
  // The interface is a member held by value, so stepping back by its offset gives the image's own
  // address. This holds only for an interface that sits inside an nxRGBImage.
  return reinterpret_cast<nxRGBImage*>(reinterpret_cast<char*>(this) -
                                       nxRGBImage::InterfaceOffset());
}

nxResult nxRGBImageInterface::QueryInterface(const nxIID& iid, void** out) {
  return Owner()->QueryInterface(iid, out);
}

uint32_t nxRGBImageInterface::AddRef() { return Owner()->AddRef(); }

uint32_t nxRGBImageInterface::Release() { return Owner()->Release(); }

nxResult nxRGBImageInterface::GetImageData(nxRGBPixel** out) {
  *out = Owner()->GetImageData();
  return kOk;
}

nxResult nxRGBImageInterface::GetWidth(int* out) {
  *out = Owner()->GetWidth();
  return kOk;
}

nxResult nxRGBImageInterface::GetHeight(int* out) {
  *out = Owner()->GetHeight();
  return kOk;
}

nxResult nxRGBImageInterface::GetSize(int* out) {
  *out = Owner()->GetWidth() * Owner()->GetHeight();
  return kOk;
}

// A reduced copy handed out through the interface carries the caller's first reference.
static nxResult HandOut(nxRGBImage* image, nxImageInterface** out) {
  if (!image) {
    *out = nullptr;
    return kEFail;
  }
  // The copy arrives with count 0; this makes it 1, so the caller's single Release deletes it.
  image->AddRef();
  *out = image->GetImageInterface();
  return kOk;
}

nxResult nxRGBImageInterface::MipMap(int step, const nxFilter3x3* filter1,
                                     const nxFilter5x5* filter2, nxImageInterface** out) {
  return HandOut(Owner()->MipMap(step, filter1, filter2), out);
}

nxResult nxRGBImageInterface::PointSampledMipMap(int step, nxImageInterface** out) {
  return HandOut(Owner()->PointSampledMipMap(step), out);
}

// ---------------------------------------------------------------------------------------------
// Image

size_t nxRGBImage::InterfaceOffset() { return nxMemberOffset(&nxRGBImage::imageInterface); }

nxRGBImage::nxRGBImage() : width(0), height(0), image(nullptr), status(0), refCount(0) {}

nxRGBImage::~nxRGBImage() { std::free(image); }

// The wrong-format bit is tested first and wins when both bits are set.
const char* nxRGBImage::GetStatusText() const {
  if (status & kImageWrongFormat) return "wrong data format";
  if (status & kImageCorrupt) return "image file corrupt";
  return "image successfully read";
}

const nxInterfaceEntry* nxRGBImage::GetInterfaceTable() const {
  static const nxInterfaceEntry table[] = {
      NX_INTERFACE_ENTRY(IID_nxImageInterface, nxRGBImage, imageInterface), NX_INTERFACE_END};
  return table;
}

nxResult nxRGBImage::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

uint32_t nxRGBImage::AddRef() {
  // Only the step from 0 to 1 counts the object, so an image that was never referenced does not
  // appear in the module count.
  if (refCount == 0) IncModuleObjects();
  return ++refCount;
}

uint32_t nxRGBImage::Release() {
  const uint32_t count = uint32_t(--refCount);
  if (count == 0) {
    // Nothing after this may touch a member, which is why the result was copied into count
    // beforehand.
    delete this;
    DecModuleObjects();
  }
  return count;
}

bool nxRGBImage::SetSize(int w, int h) { return Allocate(w, h, true); }

bool nxRGBImage::SetSizeUncleared(int w, int h) { return Allocate(w, h, false); }

bool nxRGBImage::Allocate(int w, int h, bool clear) {
  // The old buffer goes first, so a refused size leaves an empty image, not the previous picture.
  std::free(image);
  image = nullptr;
  width = 0;
  height = 0;
  if (w < 0 || h < 0) return false;
  // Widened before adding and multiplying, so the largest int sides cannot overflow. A 4 x 4 image
  // gets 25 pixels, and a 0 x 0 image still gets one, so its buffer is not null.
  const int64_t pixels = (int64_t(w) + 1) * (int64_t(h) + 1);
  // The limit itself is allowed: 32767 x 4095 needs 32768 * 4096 = 2^27 pixels, exactly the
  // default.
  if (pixels > maxPixels) return false;
  // Zeroed by the allocator: a large buffer that a damaged file never fills costs no more
  // than the pages it touches.
  image = static_cast<nxRGBPixel*>(clear ? std::calloc(size_t(pixels), sizeof(nxRGBPixel))
                                         : std::malloc(size_t(pixels) * sizeof(nxRGBPixel)));
  if (!image) return false;
  if (!clear) {
    // For 4 x 4 the rows take 16 of the 25 pixels, and the 9 behind them are zeroed here.
    const size_t rowPixels = size_t(w) * size_t(h);
    std::memset(image + rowPixels, 0, (size_t(pixels) - rowPixels) * sizeof(nxRGBPixel));
  }
  width = w;
  height = h;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Filters

// The sum wraps to 32 bits before the division; a zero divisor leaves it undivided.
static int Divide(int64_t sum, int32_t divisor) {
  const int32_t s = int32_t(uint32_t(sum));
  if (divisor == 0) return s;
  // Dividing in 64 bits keeps the lowest 32-bit value over -1 defined; the quotient 2^31 then
  // wraps back to that lowest value.
  return int(int32_t(uint32_t(int64_t(s) / divisor)));
}

// An N x N kernel centred on (x, y).
template <int N, class Filter>
static void FilterSquare(const Filter* filter, const nxRGBPixel* pixels, int x, int y, int w, int h,
                         int* red, int* green, int* blue) {
  int64_t r = 0, g = 0, b = 0;
  for (int j = 0; j < N; j++) {
    // Modulo once more so that images narrower than the kernel still wrap inside themselves.
    const int row = ((y + j - N / 2) % h + h) % h;
    for (int i = 0; i < N; i++) {
      // For x = 0, i = 0 and N = 3 in a row 5 wide, -1 % 5 is -1 in C++, and adding 5 gives column
      // 4, the opposite edge.
      const int col = ((x + i - N / 2) % w + w) % w;
      const nxRGBPixel& p = pixels[row * w + col];
      // Weights are stored row by row. The 64-bit type makes the products below 64-bit too,
      // leaving the wrap to Divide.
      const int64_t weight = filter->weight[j * N + i];
      r += p.red * weight;
      g += p.green * weight;
      b += p.blue * weight;
    }
  }
  *red = Divide(r, filter->divisor);
  *green = Divide(g, filter->divisor);
  *blue = Divide(b, filter->divisor);
}

void nxRGBImage::Filter3x3(const nxFilter3x3* filter, const nxRGBPixel* pixels, int x, int y, int w,
                           int h, int* red, int* green, int* blue) {
  FilterSquare<3>(filter, pixels, x, y, w, h, red, green, blue);
}

void nxRGBImage::Filter5x5(const nxFilter5x5* filter, const nxRGBPixel* pixels, int x, int y, int w,
                           int h, int* red, int* green, int* blue) {
  FilterSquare<5>(filter, pixels, x, y, w, h, red, green, blue);
}

// Keeps the low 8 bits, so 260 is stored as 4 and -1 as 255. The fourth byte is not written and
// stays 0 in images from NewImage.
static void Store(nxRGBPixel& p, int red, int green, int blue) {
  p.red = uint8_t(red);
  p.green = uint8_t(green);
  p.blue = uint8_t(blue);
}

// ---------------------------------------------------------------------------------------------
// Reductions

// A new plain image of the size, or null when it cannot be allocated.
static nxRGBImage* NewImage(int w, int h) {
  std::unique_ptr<nxRGBImage> image(new (std::nothrow) nxRGBImage);
  // On refusal the unique_ptr deletes the image. The limit applied is the default one, not a lower
  // limit set on the source.
  if (!image || !image->SetSize(w, h)) return nullptr;
  return image.release();
}

// Each target pixel the mean of the k x k block of the source it stands for.
static void BoxAverage(const nxRGBPixel* source, int sourceWidth, int k, nxRGBImage* target) {
  nxRGBPixel* dst = target->GetImageData();
  for (int j = 0; j < target->GetHeight(); j++)
    for (int i = 0; i < target->GetWidth(); i++) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < k; dy++)
        for (int dx = 0; dx < k; dx++) {
          // The target's size was rounded down, so leftover source columns and rows are skipped:
          // with 5 columns and k = 2, column 4 is not read.
          const nxRGBPixel& p = source[(k * j + dy) * sourceWidth + k * i + dx];
          r += p.red;
          g += p.green;
          b += p.blue;
        }
      // The division truncates: values 1, 2, 2, 2 sum to 7 and give 1.
      Store(*dst++, r / (k * k), g / (k * k), b / (k * k));
    }
}

nxRGBImage* nxRGBImage::MipMapStep1(const nxFilter3x3* filter) const {
  nxRGBImage* target = NewImage(width / 2, height / 2);
  if (!target) return nullptr;
  if (!filter) {
    BoxAverage(image, width, 2, target);
    return target;
  }
  // Odd sides give one more pixel per row and one more row than the target has; the spare
  // room of the target buffer takes them.
  nxRGBPixel* dst = target->image;
  // A 5 x 5 source yields 3 * 3 = 9 pixels, which exactly fills the (2 + 1) * (2 + 1) buffer of
  // its 2 x 2 target.
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2) {
      int r, g, b;
      Filter3x3(filter, image, x, y, width, height, &r, &g, &b);
      Store(*dst++, r, g, b);
    }
  return target;
}

nxRGBImage* nxRGBImage::MipMapStep2(const nxFilter5x5* filter) const {
  nxRGBImage* target = NewImage(width / 4, height / 4);
  if (!target) return nullptr;
  if (!filter) {
    BoxAverage(image, width, 4, target);
    return target;
  }
  nxRGBPixel* dst = target->image;
  for (int y = 0; y < height; y += 4)
    for (int x = 0; x < width; x += 4) {
      int r, g, b;
      // Centred one pixel in, the kernel covers columns x - 1 to x + 3: the whole 4-wide block and
      // one column before it. Centres past the edge wrap around.
      Filter5x5(filter, image, x + 1, y + 1, width, height, &r, &g, &b);
      Store(*dst++, r, g, b);
    }
  return target;
}

// Step 1 halves the sides and step 3 divides them by 8; every other value, 2 included, quarters
// them.
nxRGBImage* nxRGBImage::MipMap(int step, const nxFilter3x3* filter1,
                               const nxFilter5x5* filter2) const {
  if (!image) return nullptr;
  if (step == 1) return MipMapStep1(filter1);
  std::unique_ptr<nxRGBImage> quarter(MipMapStep2(filter2));
  if (step != 3 || !quarter) return quarter.release();
  // Halving the quarter gives the eighth: 64 x 64 becomes 16 x 16, then 8 x 8. The intermediate
  // image is deleted on return.
  return quarter->MipMap(1, filter1, filter2);
}

nxRGBImage* nxRGBImage::PointSampledMipMap(int step) const {
  if (!image) return nullptr;
  // Every step other than 1 and 2 means an eighth here, whereas MipMap quarters for unlisted
  // values.
  const int k = step == 1 ? 2 : step == 2 ? 4 : 8;
  nxRGBImage* target = NewImage(width / k, height / k);
  if (!target) return nullptr;
  // Takes the top left pixel of each block, fourth byte included: with k = 4, target (1, 2) reads
  // source (4, 8).
  for (int j = 0; j < target->height; j++)
    for (int i = 0; i < target->width; i++)
      target->image[j * target->width + i] = image[k * j * width + k * i];
  return target;
}

// The filter must not be null, as there is no averaging to fall back on. Results go to a separate
// buffer because later pixels still need their unfiltered neighbours.
nxRGBImage* nxRGBImage::FilteredCopy(const nxFilter3x3* filter) const {
  if (!image) return nullptr;
  nxRGBImage* target = NewImage(width, height);
  if (!target) return nullptr;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      int r, g, b;
      Filter3x3(filter, image, x, y, width, height, &r, &g, &b);
      Store(target->image[y * width + x], r, g, b);
    }
  return target;
}
