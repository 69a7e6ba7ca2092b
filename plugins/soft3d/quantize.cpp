#include "quantize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const int kCells = 32768;  // 5 bits per channel

int Cell(const int r, const int g, const int b) {
  return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

struct Item {
  int rgb[3];
  uint64_t weight;
};

int Distance(const int r1, const int g1, const int b1, const int r2, const int g2, const int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

struct Box {
  size_t begin, end;  // range of the item array
  int axis;
  int range;
  uint64_t weight;
};

void Measure(const std::vector<Item>& items, Box& box) {
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  box.weight = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], items[i].rgb[c]);
      hi[c] = std::max(hi[c], items[i].rgb[c]);
    }
    box.weight += items[i].weight;
  }
  box.axis = 0;
  for (int c = 1; c < 3; ++c)
    if (hi[c] - lo[c] > hi[box.axis] - lo[box.axis]) box.axis = c;
  box.range = hi[box.axis] - lo[box.axis];
}

nxRGB MeanOf(const std::vector<Item>& items, const size_t begin, const size_t end) {
  uint64_t sum[3] = {0, 0, 0}, weight = 0;
  for (size_t i = begin; i < end; ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += items[i].rgb[c] * items[i].weight;
    weight += items[i].weight;
  }
  if (!weight) return nxRGB{0, 0, 0};
  return nxRGB{static_cast<uint8_t>((sum[0] + weight / 2) / weight),
               static_cast<uint8_t>((sum[1] + weight / 2) / weight),
               static_cast<uint8_t>((sum[2] + weight / 2) / weight)};
}

// Splits the boxes until there are `wanted` of them or none can be split.
std::vector<Box> MedianCut(std::vector<Item>& items, const size_t wanted) {
  std::vector<Box> boxes;
  Box all{0, items.size(), 0, 0, 0};
  Measure(items, all);
  boxes.push_back(all);
  while (boxes.size() < wanted) {
    // The box whose colours spread most, weighted by how much of the picture it covers.
    int best = -1;
    double bestScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2 || boxes[i].range == 0) continue;
      const double score =
          static_cast<double>(boxes[i].range) * static_cast<double>(boxes[i].weight);
      if (best < 0 || score > bestScore) {
        best = static_cast<int>(i);
        bestScore = score;
      }
    }
    if (best < 0) break;
    Box box = boxes[best];
    const int axis = box.axis;
    std::sort(items.begin() + box.begin, items.begin() + box.end,
              [axis](const Item& a, const Item& b) { return a.rgb[axis] < b.rgb[axis]; });
    // Cut at the weighted mean rather than the median: a few far colours then leave the
    // crowd in one cut instead of one halving at a time.
    uint64_t sum = 0;
    for (size_t i = box.begin; i < box.end; ++i) sum += items[i].rgb[axis] * items[i].weight;
    const double mean = static_cast<double>(sum) / static_cast<double>(box.weight);
    size_t split = box.begin;
    while (split < box.end && items[split].rgb[axis] <= mean) ++split;
    split = std::clamp(split, box.begin + 1, box.end - 1);
    Box a{box.begin, split, 0, 0, 0}, b{split, box.end, 0, 0, 0};
    Measure(items, a);
    Measure(items, b);
    boxes[best] = a;
    boxes.push_back(b);
  }
  return boxes;
}

}  // namespace

int nxColourOffError(const int dr, const int dg, const int db) {
  // Brightness in the proportions of the eye's sensitivity; what is left of each channel is the
  // change of colour.
  const int dy = (77 * dr + 150 * dg + 29 * db) / 256;
  return std::abs(dy) + 2 * (std::abs(dr - dy) + std::abs(dg - dy) + std::abs(db - dy));
}

int nxNearestEntry(const nxPaletteEntry* palette, const int count, const int r, const int g,
                   const int b) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < count; ++i) {
    const int d = Distance(r, g, b, palette[i].red, palette[i].green, palette[i].blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (!d) break;
    }
  }
  return best;
}

nxPaletteQuantizer::nxPaletteQuantizer() : count(kCells, 0), sum(kCells * 3, 0) {}

void nxPaletteQuantizer::AddPixels(const uint8_t* rgba, const size_t pixelCount,
                                   const uint8_t* skip, const int scale) {
  for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
    if (skip && skip[i]) continue;
    const int r = std::min(255, rgba[0] * scale >> 8), g = std::min(255, rgba[1] * scale >> 8),
              b = std::min(255, rgba[2] * scale >> 8);
    const int cell = Cell(r, g, b);
    ++count[cell];
    sum[cell * 3] += r;
    sum[cell * 3 + 1] += g;
    sum[cell * 3 + 2] += b;
  }
}

void nxPaletteQuantizer::AddCounts(const uint32_t* counts) {
  for (int cell = 0; cell < kCells; ++cell) {
    const uint32_t n = std::min<uint32_t>(counts[cell], UINT32_MAX - count[cell]);
    if (!n) continue;
    count[cell] += n;
    sum[cell * 3] += static_cast<uint64_t>(((cell >> 10) << 3) + 4) * n;
    sum[cell * 3 + 1] += static_cast<uint64_t>((((cell >> 5) & 31) << 3) + 4) * n;
    sum[cell * 3 + 2] += static_cast<uint64_t>(((cell & 31) << 3) + 4) * n;
  }
}

int nxPaletteQuantizer::Build(const std::vector<nxRGB>& fixed, nxPaletteEntry palette[256],
                              int limit, int* filled) const {
  limit = std::clamp(limit, 0, 256);
  int used = 0;
  for (const nxRGB& c : fixed) {
    if (used == limit) break;
    bool seen = false;
    for (int i = 0; i < used && !seen; ++i)
      seen = palette[i].red == c.r && palette[i].green == c.g && palette[i].blue == c.b;
    if (!seen) palette[used++] = nxPaletteEntry{c.r, c.g, c.b, 1};
  }
  const int fixedCount = used;

  // Cells that a fixed colour already shows well need no entry of their own.
  std::vector<Item> items;
  for (int cell = 0; cell < kCells; ++cell) {
    if (!count[cell]) continue;
    Item item;
    for (int c = 0; c < 3; ++c)
      item.rgb[c] = static_cast<int>((sum[cell * 3 + c] + count[cell] / 2) / count[cell]);
    // Square roots of the counts: a colour that covers little of the textures still
    // earns an entry when it is far from the rest, instead of vanishing into a large area.
    item.weight =
        static_cast<uint64_t>(std::lround(std::sqrt(static_cast<double>(count[cell])) * 16));
    if (fixedCount) {
      const nxPaletteEntry& near =
          palette[nxNearestEntry(palette, fixedCount, item.rgb[0], item.rgb[1], item.rgb[2])];
      if (Distance(item.rgb[0], item.rgb[1], item.rgb[2], near.red, near.green, near.blue) <= 48)
        continue;
    }
    items.push_back(item);
  }

  const size_t free = static_cast<size_t>(limit - fixedCount);
  if (free && !items.empty()) {
    const std::vector<Box> boxes = MedianCut(items, free);
    const int first = used;
    for (const Box& box : boxes) {
      const nxRGB c = MeanOf(items, box.begin, box.end);
      palette[used++] = nxPaletteEntry{c.r, c.g, c.b, 0};
    }
    // Lloyd passes: every cell goes to its nearest entry, the free entries move to the
    // mean of their cells while the fixed ones stay.
    std::vector<uint64_t> sums(static_cast<size_t>(used) * 4);
    for (int pass = 0; pass < 2; ++pass) {
      std::fill(sums.begin(), sums.end(), 0);
      for (const Item& item : items) {
        const int e = nxNearestEntry(palette, used, item.rgb[0], item.rgb[1], item.rgb[2]);
        for (int c = 0; c < 3; ++c) sums[e * 4 + c] += item.rgb[c] * item.weight;
        sums[e * 4 + 3] += item.weight;
      }
      for (int e = first; e < used; ++e) {
        const uint64_t w = sums[e * 4 + 3];
        if (!w) continue;
        palette[e].red = static_cast<uint8_t>((sums[e * 4] + w / 2) / w);
        palette[e].green = static_cast<uint8_t>((sums[e * 4 + 1] + w / 2) / w);
        palette[e].blue = static_cast<uint8_t>((sums[e * 4 + 2] + w / 2) / w);
      }
    }
  }

  // Room left: a 6x6x6 cube and a grey ramp, skipping colours the palette already has
  // nearly, so that colours asked for later find something close.
  for (int pass = 0; pass < 2 && used < 256 && limit == 256; ++pass) {
    const int limit = pass == 0 ? 300 : 0;
    for (int i = 0; i < 216 + 40 && used < 256; ++i) {
      int r, g, b;
      if (i < 216) {
        r = (i / 36) * 51;
        g = ((i / 6) % 6) * 51;
        b = (i % 6) * 51;
      } else {
        r = g = b = (i - 216) * 255 / 39;
      }
      if (used) {
        const nxPaletteEntry& near = palette[nxNearestEntry(palette, used, r, g, b)];
        const int d = Distance(r, g, b, near.red, near.green, near.blue);
        if (d <= limit) continue;
      }
      palette[used++] = nxPaletteEntry{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                       static_cast<uint8_t>(b), 0};
    }
  }
  if (filled) *filled = used;
  for (int i = used; i < limit; ++i) palette[i] = nxPaletteEntry{0, 0, 0, 0};
  return fixedCount;
}
