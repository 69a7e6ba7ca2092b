// MD2: an animated binary model ("IDP2", version 8) of triangles over per-frame packed vertices.
//
// Every count, offset and index of the header is checked against the file before anything is
// taken from it; a file that fails a check is refused whole.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "meshconv/md2frameset.h"
#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/wholefile.h"

namespace {

const size_t kHeaderSize = 68;
const size_t kSkinSize = 64;
const size_t kTexCoordSize = 4;
const size_t kTriangleSize = 12;
const size_t kFrameHead = 40;  // scale, translate, name
const size_t kFrameNameSize = 16;

enum Md2Field {
  kIdent,
  kVersion,
  kSkinWidth,
  kSkinHeight,
  kFrameSize,
  kNumSkins,
  kNumVertices,
  kNumTexCoords,
  kNumTriangles,
  kNumGlCommands,
  kNumFrames,
  kOfsSkins,
  kOfsTexCoords,
  kOfsTriangles,
  kOfsFrames,
  kOfsGlCommands,
  kOfsEnd,
  kFieldCount
};
static_assert(kFieldCount * 4 == kHeaderSize, "the MD2 header is 17 little-endian words");

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
int32_t I32(const uint8_t* p) { return int32_t(U16(p) | U16(p + 2) << 16); }
float F32(const uint8_t* p) {
  const uint32_t bits = uint32_t(I32(p));
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// A coordinate of a frame's vertex: its byte scaled and moved, as the frame gives them. Finite
// scales and moves may still give a coordinate past a float's range.
inline float FrameCoordinate(float scale, uint8_t byte, float move) {
  return scale * float(byte) + move;
}

}  // namespace

int nxMd2FrameSet::SelectFrame(int index) {
  if (count <= 0) return LastFrameIndex();
  if (index < 0 || index > LastFrameIndex()) index = 0;
  // A frame: scale (3 floats), translation (3 floats), name (16 bytes), then 4 bytes a vertex.
  const uint8_t* const head = file.Data() + offset + frameSize * size_t(index);
  const uint8_t* const vertices = head + kFrameHead;
  memset(owner->objectName, 0, sizeof owner->objectName);
  memcpy(owner->objectName, head + 24, kFrameNameSize);
  float scale[3], move[3];
  for (int c = 0; c < 3; c++) {
    scale[c] = F32(head + 4 * c);
    move[c] = F32(head + 12 + 4 * c);
  }
  const int points = int(pointVertex.size());
  const int n = owner->numPoints < points ? owner->numPoints : points;
  for (int c = 0; c < 3; c++) {
    float* const row = owner->pointXYZ[c].data();
    for (int p = 0; p < n; p++) {
      // The load told of a coordinate that is not finite: it is 0, as the load said.
      const float value = FrameCoordinate(
          scale[c], vertices[4 * size_t(pointVertex[size_t(p)]) + size_t(c)], move[c]);
      row[p] = std::isfinite(value) ? value : 0.0f;
    }
  }
  return LastFrameIndex();
}

namespace {

// Tells of every number of the frames that is not finite, and of every point's coordinate that
// comes out not finite from finite ones, each read as 0 in whichever frame is selected later:
// the first in the file's bytes, the others where the frame is selected. A frame is read only
// when its scale and translation could take a coordinate near a float's range, which no frame
// of a sound model does: a model of many frames still loads in the time of one.
void CheckFrames(nxModelFile& file, nxFileBytes& data, const int32_t* h, const size_t frameSize,
                 const std::vector<uint16_t>& pointVertex) {
  std::vector<bool> used;
  for (int f = 0; f < h[kNumFrames]; f++) {
    const size_t head = size_t(h[kOfsFrames]) + frameSize * size_t(f);
    auto place = [f, head] {
      return "Frame " + std::to_string(f) + " at position " + std::to_string(head);
    };
    for (size_t at = head; at < head + 24; at += 4) {
      const float value = F32(data.Data() + at);
      if (std::isfinite(value)) continue;
      file.NotFinite("MD2_READ", place(), at, value);
      memset(data.Data() + at, 0, 4);
    }
    for (size_t c = 0; c < 3; c++) {
      const float scale = F32(data.Data() + head + 4 * c);
      const float move = F32(data.Data() + head + 12 + 4 * c);
      if (std::fabs(double(scale)) * 255 + std::fabs(double(move)) < 1e38) continue;
      if (used.empty()) {
        used.assign(0x10000, false);
        for (const uint16_t v : pointVertex) used[v] = true;
      }
      for (int v = 0; v < h[kNumVertices] && v < 0x10000; v++) {
        const size_t at = head + kFrameHead + 4 * size_t(v) + c;
        if (!used[size_t(v)] || std::isfinite(FrameCoordinate(scale, data.Data()[at], move)))
          continue;
        char what[160];
        snprintf(what, sizeof what, "the %s of vertex %d at byte %lu (%d x %g + %g)",
                 nxModelFormat::kAxisNames[c], v, (unsigned long)at, int(data.Data()[at]),
                 double(scale), double(move));
        file.NotFiniteResult("MD2_READ", place(), what);
      }
    }
  }
}

class Md2Format : public nxModelFormat {
 public:
  const char* GetType() const override { return "MD2"; }
  bool CanWrite() const override { return false; }
  bool ReadsBinary() const override { return true; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
};

}  // namespace

nxSuccess Md2Format::Read(nxModelFile& file, FILE* input) const {
  nxFileBytes data = ReadWholeFile(input);
  const uint8_t* bytes = data.Data();
  const int64_t size = int64_t(data.Size());

  if (size < int64_t(kHeaderSize) || memcmp(bytes, "IDP2", 4) != 0 || I32(bytes + 4) != 8) {
    file.Log("\nMD2_READ - Error!\n");
    file.Log("  The file is not an MD2 model of version 8.\n");
    return false;
  }
  int32_t h[kFieldCount];
  for (int i = 0; i < kFieldCount; i++) h[i] = I32(bytes + 4 * i);

  const int counts[] = {kNumSkins,     kNumVertices,   kNumTexCoords,
                        kNumTriangles, kNumGlCommands, kNumFrames};
  for (int field : counts) {
    if (h[field] < 0) {
      file.Log("\nMD2_READ - Error!\n");
      file.Log("  The header holds the negative count %d.\n", h[field]);
      return false;
    }
  }
  // The places of the vertices are in the frames alone: without one every point would be at
  // the origin.
  if (h[kNumFrames] == 0) {
    file.Log("\nMD2_READ - Error!\n");
    file.Log("  The file holds no frames: its %d vertices have no places.\n", h[kNumVertices]);
    return false;
  }
  if (h[kSkinWidth] <= 0 || h[kSkinHeight] <= 0) {
    file.Log("\nMD2_READ - Error!\n");
    file.Log("  The skin size %d x %d is not positive.\n", h[kSkinWidth], h[kSkinHeight]);
    return false;
  }
  const int64_t frameSize = int64_t(kFrameHead) + 4 * int64_t(h[kNumVertices]);
  struct Section {
    const char* name;
    int offset, count;
    int64_t itemSize;
  };
  const Section sections[] = {
      {"skins", kOfsSkins, kNumSkins, int64_t(kSkinSize)},
      {"texture coordinates", kOfsTexCoords, kNumTexCoords, int64_t(kTexCoordSize)},
      {"triangles", kOfsTriangles, kNumTriangles, int64_t(kTriangleSize)},
      {"frames", kOfsFrames, kNumFrames, frameSize},
      // Not read, but a file cut inside them is cut all the same.
      {"drawing commands", kOfsGlCommands, kNumGlCommands, 4},
  };
  for (const Section& s : sections) {
    const int64_t offset = h[s.offset];
    const int64_t count = h[s.count];
    // Counted in items, not bytes: a frame of 2^31 vertices times 2^31 frames is past 64 bits.
    if (count > 0 && (offset < 0 || offset > size || count > (size - offset) / s.itemSize)) {
      file.Log("\nMD2_READ - Error!\n");
      file.Log("  The %s (%d at offset %d) lie outside the file of %ld bytes.\n", s.name,
               h[s.count], h[s.offset], long(size));
      return false;
    }
  }
  // The header says where the file ends: a file that stops before is cut short.
  if (h[kOfsEnd] > size) {
    file.Log("\nMD2_READ - Error!\n");
    file.Log("  The file ends at byte %ld, before the end its header gives at byte %d.\n",
             long(size), h[kOfsEnd]);
    return false;
  }
  const uint8_t* triangles = bytes + h[kOfsTriangles];
  for (int t = 0; t < h[kNumTriangles]; t++) {
    for (int c = 0; c < 3; c++) {
      const int vertex = int(U16(triangles + kTriangleSize * size_t(t) + 2 * size_t(c)));
      const int texCoord = int(U16(triangles + kTriangleSize * size_t(t) + 6 + 2 * size_t(c)));
      if (vertex >= h[kNumVertices] || texCoord >= h[kNumTexCoords]) {
        file.Log("\nMD2_READ - Error!\n");
        file.Log("  Triangle %d names vertex %d of %d and texture coordinate %d of %d.\n", t,
                 vertex, h[kNumVertices], texCoord, h[kNumTexCoords]);
        return false;
      }
    }
  }

  // The file is sound: from here on the members change.
  file.model.numTextures =
      h[kNumSkins] < nxModel::kMaxTextures ? h[kNumSkins] : nxModel::kMaxTextures;
  file.numObjects = h[kNumFrames];
  memset(file.model.textureName, 0, sizeof file.model.textureName);
  for (int s = 0; s < file.model.numTextures; s++)
    memcpy(file.model.textureName[s], bytes + h[kOfsSkins] + kSkinSize * size_t(s), kSkinSize);

  // Each distinct (vertex, texture coordinate) pair of a corner becomes one point. Most
  // vertices have one texture coordinate: the first pair of each vertex is found in a table,
  // the others in a map.
  // The file's triangles run clockwise; the model's faces run the other way, so the corners
  // are taken last to first.
  std::vector<uint32_t> pairs;
  // Corners name their vertex in 16 bits: a header that counts more vertices (and has no frame
  // to hold them) needs no larger table.
  const int32_t namable = h[kNumVertices] < 0x10000 ? h[kNumVertices] : 0x10000;
  std::vector<int> firstPoint(size_t(namable), -1);
  std::unordered_map<uint32_t, int> otherPairs;
  file.model.Reserve(0, size_t(h[kNumTriangles]), 3 * size_t(h[kNumTriangles]));
  std::vector<int> points(3 * size_t(h[kNumTriangles]));
  for (int t = 0; t < h[kNumTriangles]; t++) {
    const uint8_t* triangle = triangles + kTriangleSize * size_t(t);
    int* const corners = points.data() + 3 * size_t(t);
    for (int c = 0; c < 3; c++) {
      const uint32_t vertex = U16(triangle + 2 * c);
      const uint32_t key = vertex << 16 | U16(triangle + 6 + 2 * c);
      int& first = firstPoint[vertex];
      if (first < 0) {
        first = int(pairs.size());
        pairs.push_back(key);
      }
      if (pairs[size_t(first)] == key) {
        corners[2 - c] = first;
        continue;
      }
      auto found = otherPairs.emplace(key, int(pairs.size()));
      if (found.second) pairs.push_back(key);
      corners[2 - c] = found.first->second;
    }
  }
  file.model.AddFaces(points.data(), 3, h[kNumTriangles]);
  file.model.SetPointCount(int(pairs.size()));
  const int stored = file.model.numPoints;
  const uint8_t* texCoords = bytes + h[kOfsTexCoords];
  for (int p = 0; p < stored; p++) {
    const uint8_t* st = texCoords + kTexCoordSize * (pairs[size_t(p)] & 0xFFFF);
    file.model.pointUV[0][p] = float(U16(st)) / float(h[kSkinWidth]);
    file.model.pointUV[1][p] = float(U16(st + 2)) / float(h[kSkinHeight]);
  }

  std::vector<uint16_t> pointVertex(static_cast<size_t>(stored));
  for (int p = 0; p < stored; p++) pointVertex[size_t(p)] = uint16_t(pairs[size_t(p)] >> 16);
  CheckFrames(file, data, h, size_t(frameSize), pointVertex);
  file.model.frameSet =
      std::make_unique<nxMd2FrameSet>(&file.model, std::move(data), size_t(h[kOfsFrames]),
                                      size_t(frameSize), h[kNumFrames], std::move(pointVertex));
  return true;
}

const nxModelFormat& nxMd2ModelFormat() {
  static const Md2Format format;
  return format;
}
