// The JPEG and TGA loaders beside plain readers of the same files: libjpeg decoding straight into
// RGBA rows, and a TGA reader written for the benchmark that converts whole rows (or packets)
// after checking their bounds once. The images (1024 x 768, 24 bits) are made in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "media/jpegimage.h"
#include "media/rgbimage.h"
#include "media/tgaimage.h"

namespace {

// PlainTga takes these sizes as given and does not read the header's, so MakeTga and the reader
// must keep sharing them. Each must also fit the 16-bit fields of a TGA header.
const int kWidth = 1024, kHeight = 768;

// Smooth gradients with blocks of flat colour and some noise: a photograph's mix for JPEG, and
// runs of equal pixels for run-length TGA.
void Colour(int x, int y, uint8_t* rgb) {
  // The noise depends on x and y alone, so each run encodes the same picture and the JPEG and TGA
  // rows work on the same pixels.
  uint32_t noise = uint32_t(x * 7919 + y * 104729);
  noise ^= noise >> 13;
  noise *= 0x5bd1e995u;
  // Blocks are 64 x 48 pixels and one diagonal of blocks in three is flat: x = 0 and x = 192 on
  // the top row give 0 and 3 (flat), x = 64 gives 1 (gradient).
  const bool flat = ((x / 64) + (y / 48)) % 3 == 0;
  rgb[0] = flat ? 200 : uint8_t(x * 255 / kWidth + (noise & 7));
  rgb[1] = flat ? 120 : uint8_t(y * 255 / kHeight + ((noise >> 3) & 7));
  rgb[2] = flat ? 40 : uint8_t((x + y) & 255);
}

std::vector<unsigned char> MakeJpeg() {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer and size 0, libjpeg allocates the buffer itself and replaces it as the
  // data grows. It stays the caller's to free.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(kWidth * 3);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and names the row to
  // colour.
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < kWidth; x++) Colour(x, int(c.next_scanline), &row[x * 3]);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Finishing flushes the last bytes and sets out and size to their final values, so the copy has
  // to come after it.
  jpeg_finish_compress(&c);
  std::vector<unsigned char> data(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return data;
}

// A 24-bit TGA, bottom-up, plain (type 2) or run-length (type 10).
std::vector<unsigned char> MakeTga(bool rle) {
  // The zeros left in the header mean no identification field, no colour map and a bottom-left
  // origin.
  std::vector<unsigned char> data(18, 0);
  data[2] = rle ? 10 : 2;
  // Sizes are little-endian: 1024 is stored as 0, 4 and 768 as 0, 3.
  data[12] = kWidth & 0xFF;
  data[13] = kWidth >> 8;
  data[14] = kHeight & 0xFF;
  data[15] = kHeight >> 8;
  data[16] = 24;
  for (int y = kHeight - 1; y >= 0; y--) {
    std::vector<uint8_t> bgr(kWidth * 3);
    for (int x = 0; x < kWidth; x++) {
      uint8_t rgb[3];
      Colour(x, y, rgb);
      bgr[x * 3] = rgb[2];
      bgr[x * 3 + 1] = rgb[1];
      bgr[x * 3 + 2] = rgb[0];
    }
    if (!rle) {
      data.insert(data.end(), bgr.begin(), bgr.end());
      continue;
    }
    // Packets stop at the end of the row, since both searches are bounded by kWidth.
    for (int x = 0; x < kWidth;) {
      int run = 1;
      while (x + run < kWidth && run < 128 && !memcmp(&bgr[x * 3], &bgr[(x + run) * 3], 3)) run++;
      if (run > 1) {
        // The high bit marks a run and the low seven bits hold the count less one, so 128 equal
        // pixels give 0xFF.
        data.push_back(uint8_t(0x80 | (run - 1)));
        data.insert(data.end(), &bgr[x * 3], &bgr[x * 3] + 3);
        x += run;
        continue;
      }
      // A raw packet grows until the next pixel would start a run. For A B C C it takes A and B,
      // then stops because C equals its successor, and the next pass packs the two Cs. The last
      // pixel of a row has no successor and is taken without comparing.
      int raw = 1;
      while (x + raw < kWidth && raw < 128 &&
             (x + raw + 1 >= kWidth || memcmp(&bgr[(x + raw) * 3], &bgr[(x + raw + 1) * 3], 3)))
        raw++;
      data.push_back(uint8_t(raw - 1));
      data.insert(data.end(), &bgr[x * 3], &bgr[(x + raw) * 3]);
      x += raw;
    }
  }
  return data;
}

const std::vector<unsigned char>& Jpeg() {
  static const std::vector<unsigned char> data = MakeJpeg();
  return data;
}
const std::vector<unsigned char>& Tga(bool rle) {
  // The first call builds both variants, whichever is asked for.
  static const std::vector<unsigned char> plain = MakeTga(false), packed = MakeTga(true);
  return rle ? packed : plain;
}

void Report(benchmark::State& state) {
  // Must be called after the timing loop, when the iteration count is final. The library divides
  // by the time: 10 iterations in one second give about 7.86.
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void JpegLoader(benchmark::State& state) {
  nxJpegImageLoader loader;
  for (auto _ : state) {
    nxRGBImage* const image = loader.Load(Jpeg().data(), Jpeg().size());
    if (!image || image->GetStatus() != 0) return state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image->GetImageData());
    delete image;
  }
  Report(state);
}

// libjpeg writing RGBA straight into a buffer of the image's size.
void JpegDirectRgba(benchmark::State& state) {
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, Jpeg().data(), Jpeg().size());
    jpeg_read_header(&c, TRUE);
    // jpeg_read_header sets a default output format, so this must follow it, and
    // jpeg_start_decompress fixes the choice.
    c.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&c);
    const size_t w = c.output_width;
    // One spare column and row are allocated, as in TgaPlainReader, but rows are packed at w * 4
    // bytes, leaving the spare space at the end.
    uint8_t* const pixels = static_cast<uint8_t*>(malloc((w + 1) * (c.output_height + 1) * 4));
    std::vector<JSAMPROW> rows(c.output_height);
    for (size_t y = 0; y < rows.size(); y++) rows[y] = pixels + y * w * 4;
    // A call may return fewer rows than asked, so each pass resumes at output_scanline.
    while (c.output_scanline < c.output_height)
      jpeg_read_scanlines(&c, rows.data() + c.output_scanline, c.output_height - c.output_scanline);
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(pixels);
    free(pixels);
  }
  Report(state);
}

void TgaLoader(benchmark::State& state) {
  // Fetched before the loop so that making the file is not timed.
  const std::vector<unsigned char>& data = Tga(state.range(0) != 0);
  nxTgaImageLoader loader;
  for (auto _ : state) {
    nxRGBImage* const image = loader.Load(data.data(), data.size());
    if (!image || image->GetStatus() != 0) return state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image->GetImageData());
    delete image;
  }
  Report(state);
}

// The plain reader: 24-bit bottom-up images only, a zeroed buffer of the image's size, bounds
// checked once per row or packet.
bool PlainTga(const std::vector<unsigned char>& data, nxRGBPixel* out) {
  const bool rle = data[2] == 10;
  // Byte 0 is the length of the identification field that follows the 18-byte header.
  const unsigned char* p = data.data() + 18 + data[0];
  const unsigned char* const end = data.data() + data.size();
  // The packet state lives outside the row loop, so a packet may cross rows: with 100 pixels left
  // and 40 to the row's end, 40 are written and 60 carry over.
  int left = 0;
  bool run = false;
  nxRGBPixel value{0, 0, 0, 0};
  for (int y = kHeight - 1; y >= 0; y--) {
    nxRGBPixel* dst = out + size_t(y) * kWidth;
    if (!rle) {
      if (end - p < kWidth * 3) return false;
      for (int x = 0; x < kWidth; x++, p += 3) dst[x] = nxRGBPixel{p[2], p[1], p[0], 0};
      continue;
    }
    for (int x = 0; x < kWidth;) {
      if (left == 0) {
        if (p >= end) return false;
        run = (*p & 0x80) != 0;
        left = (*p++ & 0x7F) + 1;
        if (run) {
          if (end - p < 3) return false;
          value = nxRGBPixel{p[2], p[1], p[0], 0};
          p += 3;
        }
      }
      const int n = left < kWidth - x ? left : kWidth - x;
      if (run) std::fill(dst + x, dst + x + n, value);
      else {
        // Only this row's share of a raw packet is checked here; the rest is checked when the next
        // row takes it up.
        if (end - p < n * 3) return false;
        for (int i = 0; i < n; i++, p += 3) dst[x + i] = nxRGBPixel{p[2], p[1], p[0], 0};
      }
      x += n;
      left -= n;
    }
  }
  return true;
}

void TgaPlainReader(benchmark::State& state) {
  const std::vector<unsigned char>& data = Tga(state.range(0) != 0);
  for (auto _ : state) {
    // Allocation, zeroing and release are inside the timed loop.
    nxRGBPixel* const pixels =
        static_cast<nxRGBPixel*>(calloc(size_t(kWidth + 1) * (kHeight + 1), sizeof(nxRGBPixel)));
    if (!PlainTga(data, pixels)) return state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(pixels);
    free(pixels);
  }
  Report(state);
}

}  // namespace

BENCHMARK(JpegLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegDirectRgba)->Unit(benchmark::kMillisecond);
// Argument 0: plain pixels; 1: run-length packets.
BENCHMARK(TgaLoader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TgaPlainReader)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
