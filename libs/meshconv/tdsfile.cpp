// 3DS: a binary file of nested chunks (16-bit tag, 32-bit length counting the 6-byte header).
//
// The file is read into memory and walked with every chunk clamped to its parent and to the
// file, so no length or count in the file can make the reader look outside it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/triangulate.h"
#include "meshconv/wholefile.h"

namespace {

const uint16_t kMain = 0x4D4D;
const uint16_t kVersion = 0x0002;
const uint16_t kEditor = 0x3D3D;
const uint16_t kKeyframer = 0xB000;
const uint16_t kMeshVersion = 0x3D3E;
const uint16_t kNamedObject = 0x4000;
const uint16_t kTrimesh = 0x4100;
const uint16_t kPointArray = 0x4110;
const uint16_t kFaceArray = 0x4120;
const uint16_t kSmoothGroup = 0x4150;
const uint16_t kTexVerts = 0x4140;
const uint16_t kMeshMatrix = 0x4160;
const uint16_t kMaterial = 0xAFFF;
const uint16_t kMaterialName = 0xA000;
const uint16_t kObjectNode = 0xB002;
const uint16_t kPivot = 0xB013;
const uint16_t kPositionTrack = 0xB020;

const size_t kHeader = 6;
const size_t kObjectNameKept = 11;  // an object name field holds 11 characters and its zero

// Names of the chunks a section knows, for the debug lines ("%s section tag of %0X\n").
struct ChunkName {
  uint16_t tag;
  const char* line;
};

const ChunkName kEditorNames[] = {{0x1100, "    BIT_MAP section tag of %0X\n"},
                                  {0x1201, "    USE_SOLID_BGND section tag of %0X\n"},
                                  {0x1300, "    V_GRADIENT section tag of %0X\n"},
                                  {0x2100, "    AMBIENT_LIGHT section tag of %0X\n"},
                                  {0x1200, "    SOLID_BGND section tag of %0X\n"},
                                  {0x0100, "    MASTER_SCALE section tag of %0X\n"},
                                  {0x3D3E, "    MESH_VERSION section tag of %0X\n"},
                                  {0xAFFF, "    MAT_ENTRY section tag of %0X\n"},
                                  {0x4000, "    NAMED_OBJECT section tag of %0X\n"},
                                  {0x7001, "    VIEWPORT_LAYOUT section tag of %0X\n"},
                                  {0x7012, "    VIEWPORT_DATA_3 section tag of %0X\n"},
                                  {0x7011, "    VIEWPORT_DATA section tag of %0X\n"},
                                  {0x7020, "    VIEWPORT_SIZE section tag of %0X\n"},
                                  {0x1400, nullptr},
                                  {0x1420, nullptr},
                                  {0x1450, nullptr},
                                  {0x1500, nullptr},
                                  {0x2200, nullptr},
                                  {0x2201, nullptr},
                                  {0x2210, nullptr},
                                  {0x2300, nullptr},
                                  {0x2302, nullptr},
                                  {0x3000, nullptr},
                                  {0, "    Junk.\n"}};

const ChunkName kKeyframerNames[] = {
    {0x7001, "    VIEWPORT_LAYOUT main definition section tag of %0X\n"},
    {0xB008, "    KFSEG frames section tag of %0X\n"},
    {0xB002, "    OBJECT_NODE_TAG object description section tag of %0X\n"},
    {0xB009, "    KFCURTIME section tag of %0X\n"},
    {0xB00A, "    KFHDR section tag of %0X\n"},
    {0, nullptr}};

const ChunkName kObjectNames[] = {{0x4700, "      N_CAMERA section tag of %0X\n"},
                                  {0x4600, "      N_DIRECT_LIGHT section tag of %0X\n"},
                                  {0x4100, "      OBJ_TRIMESH section tag of %0X\n"},
                                  {0x4010, "      OBJ_HIDDEN section tag of %0X\n"},
                                  {0x4012, "      OBJ_DOESNT_CAST section tag of %0X\n"},
                                  {0, nullptr}};

const ChunkName kTrimeshNames[] = {
    {0x4000, "        NAMED_OBJECT section tag of %0X\n"},
    {0x4100, "        N_TRI_OBJECT section tag of %0X\n"},
    {0x4110, "        POINT_ARRAY section tag of %0X\n"},
    {0x4111, "        POINT_FLAG_ARRAY faces (2) section tag of %0X\n"},
    {0x4120, "        FACE_ARRAY section tag of %0X\n"},
    {0x4130, "        MSH_MAT_GROUP section tag of %0X\n"},
    {0x4140, "        TEX_VERTS section tag of %0X\n"},
    {0x4150, "        SMOOTH_GROUP section tag of %0X\n"},
    {0x4160, "        MESH_MATRIX section tag of %0X\n"},
    {0x4165, "        MESH_COLOR section tag of %0X\n"},
    {0x4170, "        MESH_TEXTURE_INFO section tag of %0X\n"},
    {0, "        JUNK section tag of %0X\n"}};

const ChunkName kMaterialNames[] = {
    {0xA000, "     MAT_NAME definition section tag of %0X\n"},
    {0xA010, "     MAT_AMBIENT definition section tag of %0X\n"},
    {0xA020, "     MAT_DIFFUSE definition section tag of %0X\n"},
    {0xA030, "     MAT_SPECULAR definition section tag of %0X\n"},
    {0xA040, "     MAT_SHININESS definition section tag of %0X\n"},
    {0xA041, "     MAT_SHIN2PCT definition section tag of %0X\n"},
    {0xA042, "     MAT_SHIN3PCT definition section tag of %0X\n"},
    {0xA050, "     MAT_TRANSPARENCY definition section tag of %0X\n"},
    {0xA052, "     MAT_XPFALL definition section tag of %0X\n"},
    {0xA053, "     MAT_REFBLUR definition section tag of %0X\n"},
    {0xA080, "     MAT_SELF_ILLUM definition section tag of %0X\n"},
    {0xA081, "     MAT_TWO_SIDE definition section tag of %0X\n"},
    {0xA082, "     MAT_DECAL definition section tag of %0X\n"},
    {0xA083, "     MAT_ADDITIVE definition section tag of %0X\n"},
    {0xA084, "     MAT_SELF_ILPCT definition section tag of %0X\n"},
    {0xA085, "     MAT_WIRE definition section tag of %0X\n"},
    {0xA086, "     MAT_SUPERSMP definition section tag of %0X\n"},
    {0xA087, "     MAT_WIRESIZE definition section tag of %0X\n"},
    {0xA088, "     MAT_FACEMAP definition section tag of %0X\n"},
    {0xA08A, "     MAT_XPFALLIN definition section tag of %0X\n"},
    {0xA08C, "     MAT_PHONGSOFT definition section tag of %0X\n"},
    {0xA08E, "     MAT_WIREABS definition section tag of %0X\n"},
    {0xA100, "     MAT_SHADING definition section tag of %0X\n"},
    {0xA200, "     MAT_TEXMAP definition section tag of %0X\n"},
    {0xA204, "     MAT_SPECMAP definition section tag of %0X\n"},
    {0xA210, "     MAT_OPACMAP definition section tag of %0X\n"},
    {0xA220, "     MAT_REFLMAP definition section tag of %0X\n"},
    {0xA230, "     MAT_BUMPMAP definition section tag of %0X\n"},
    {0xA353, "     MAT_MAP_TEXBLUR definition section tag of %0X\n"},
    {0, "  Junk section tag of %0X\n"}};

const ChunkName kNodeNames[] = {{0xB010, "      NODE_HDR section tag of %0X\n"},
                                {0xB011, "      INSTANCE_NAME section tag of %0X\n"},
                                {0xB013, "      PIVOT section tag of %0X\n"},
                                {0xB014, "      BOUNDBOX section tag of %0X\n"},
                                {0xB015, "      MORPH_SMOOTH section tag of %0X\n"},
                                {0xB020, "      POS_TRACK_TAG section tag of %0X\n"},
                                {0xB021, "      ROT_TRACK_TAG section tag of %0X\n"},
                                {0xB022, "      SCL_TRACK_TAG section tag of %0X\n"},
                                {0xB030, "      NODE_ID section tag of %0X\n"},
                                {0, nullptr}};

const ChunkName kAmbientColorNames[] = {
    {0x0010, "     COLOR_F color definition section tag of %0X\n"},
    {0x0011, "     COLOR_24 24 bit color definition section tag of %0X\n"},
    {0, nullptr}};

const ChunkName kBackgroundColorNames[] = {
    {0x0010, "   COLOR_F RGB color definition section tag of %0X\n"},
    {0x0011, "   COLOR_24 24 bit color definition section tag of %0X\n"},
    {0, nullptr}};

// The light's sub-chunks; DL_OFF and DL_SPOTLIGHT write their own lines.
const ChunkName kLightNames[] = {
    {0x0010, "      COLOR_F RGB color definition section tag of %0X\n"},
    {0x0011, "      COLOR_24 24 bit color definition section tag of %0X\n"},
    {0x465A, "      DL_OUTER_RANGE section tag of %0X\n"},
    {0, nullptr}};

const ChunkName kNoNames[] = {{0, nullptr}};

// The walk over one file held in memory. Every position handed around is below data.Size().
class TdsReader {
 public:
  TdsReader(nxModelFile& file, nxFileBytes& data) : file(file), data(data) {}

  // False when the file is refused (logged).
  bool Read();

 private:
  uint32_t U16(size_t at) const { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  float Float(size_t at) const {
    const uint32_t bits = U32(at);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A float the model keeps, at position at within the chunk at position chunk (known by
  // names): one that is not finite is told and read as 0.
  float Number(size_t at, const ChunkName* names, size_t chunk) {
    const float value = Float(at);
    if (std::isfinite(value)) return value;
    NotFinite(at, names, chunk, value);
    return 0;
  }
  void NotFinite(size_t at, const ChunkName* names, size_t chunk, float value);

  // Calls (this->*handle)(tag, start, end) for each sub-chunk between pos and end; a handler
  // answers false for a tag it does not know, which is then stepped over by its length. A chunk
  // shorter than its header, or longer than what is left of its parent, damages the file: what
  // follows it would be read from the wrong bytes. In a file cut short, a chunk that runs past
  // the file's end is cut to it instead, so that the innermost one is found.
  typedef bool (TdsReader::*Handler)(uint32_t tag, size_t start, size_t end);
  void Walk(size_t pos, size_t end, const ChunkName* names, Handler handle);
  // Refuses a chunk that claims more than the rest of its parent, which ends at parentEnd. The
  // chunk before it within the parent (previous, when there is one) is named as well: one that
  // claims too much makes the walk go on from within the next, and read junk.
  void Overruns(const ChunkName* names, size_t pos, uint32_t length, size_t parentEnd,
                size_t previous);
  // Names the chunk before a damaged one (none where previous is SIZE_MAX): one that claims too
  // much makes the walk go on from within the next.
  void Follows(const ChunkName* names, size_t previous);
  // The chunk's tag, and its name where the section's debug lines give one ("4110
  // (POINT_ARRAY)").
  std::string Label(const ChunkName* names, size_t pos) const;
  // A chunk that claims bytes past the end of the file: the file was cut inside it. The
  // innermost such chunk is kept (handlers run before their chunk is noted). True when the
  // chunk runs past the file's end.
  bool NoteCut(uint32_t tag, size_t pos, uint32_t length);
  void DebugName(const ChunkName* names, uint32_t tag);
  // A zero-terminated name within [pos, end); pos moves behind its zero (or to end).
  std::string Name(size_t& pos, size_t end) const;
  // A count of items of the given size that a chunk claims, cut to what the chunk holds. A list
  // of the model's own items (points, faces) that runs past its chunk would take the bytes
  // behind it for items: with fatal set the file is damaged.
  uint32_t Count(uint32_t claimed, size_t first, size_t end, size_t itemSize, const char* what,
                 size_t chunk, bool fatal = false);

  bool Editor(uint32_t tag, size_t start, size_t end);
  bool Object(uint32_t tag, size_t start, size_t end);
  bool ObjectPart(uint32_t tag, size_t start, size_t end);
  // Lights, cameras and colours are only described in the log (with debug on); nothing is kept.
  bool Nothing(uint32_t, size_t, size_t) { return true; }
  bool LightPart(uint32_t tag, size_t start, size_t end);
  bool CameraPart(uint32_t tag, size_t start, size_t end);
  void Light(size_t start, size_t end);
  void Camera(size_t start, size_t end);
  bool FaceArrayPart(uint32_t tag, size_t start, size_t end);
  bool FaceListPart(uint32_t tag, size_t start, size_t end);
  bool Material(uint32_t tag, size_t start, size_t end);
  bool Keyframer(uint32_t tag, size_t start, size_t end);
  bool Node(uint32_t tag, size_t start, size_t end);

  nxModelFile& file;
  nxFileBytes& data;
  int meshBase = 0;      // first point of the trimesh being read
  int textureBase = 0;   // first point of its latest point array
  int faceListBase = 0;  // first face of the face list being read
  int faceListCount = 0;
  bool damaged = false;  // a chunk's own fields contradict it: the file is refused (logged)
  bool fileCut = false;  // the main chunk claims more than the file holds
  bool cut = false;  // cutTag, cutPos and cutLength name the innermost chunk the file's end cuts
  uint32_t cutTag = 0;
  size_t cutPos = 0;
  uint32_t cutLength = 0;
};

bool TdsReader::NoteCut(uint32_t tag, size_t pos, uint32_t length) {
  if (length <= data.Size() - pos) return false;
  if (!cut) {
    cut = true;
    cutTag = tag;
    cutPos = pos;
    cutLength = length;
  }
  return true;
}

void TdsReader::DebugName(const ChunkName* names, uint32_t tag) {
  if (file.debug != 1) return;
  while (names->tag && names->tag != tag) names++;
  if (names->line) file.Log(names->line, tag);
}

void TdsReader::Walk(size_t pos, size_t end, const ChunkName* names, Handler handle) {
  size_t previous = SIZE_MAX;
  while (!damaged && pos + kHeader <= end) {
    const uint32_t tag = U16(pos);
    const uint32_t length = U32(pos + 2);
    if (length < kHeader) {
      // Nothing behind it can be found: what the rest of the file holds is not known.
      file.Log("\nTDS_READ - Error!\n");
      file.Log("  Chunk %04X at position %lu claims %lu bytes, less than its own header.\n", tag,
               (unsigned long)pos, (unsigned long)length);
      Follows(names, previous);
      damaged = true;
      return;
    }
    const bool fits = length <= end - pos;
    const bool pastFile = length > data.Size() - pos;
    if (!fits && !(fileCut && pastFile)) {
      Overruns(names, pos, length, end, previous);
      return;
    }
    DebugName(names, tag);
    (this->*handle)(tag, pos, fits ? pos + length : end);
    if (!fits) {
      NoteCut(tag, pos, length);
      return;
    }
    previous = pos;
    pos += length;
  }
}

void TdsReader::NotFinite(const size_t at, const ChunkName* names, const size_t chunk,
                          const float value) {
  file.NotFinite("TDS_READ",
                 "Chunk " + Label(names, chunk) + " at position " + std::to_string(chunk), at,
                 value);
}

std::string TdsReader::Label(const ChunkName* names, size_t pos) const {
  const uint32_t tag = U16(pos);
  char label[64];
  snprintf(label, sizeof label, "%04X", tag);
  for (const ChunkName* n = names; n->tag; n++) {
    if (n->tag != tag || !n->line) continue;
    // The name is the first word of the debug line ("    POINT_ARRAY section tag of %0X").
    const char* first = n->line + strspn(n->line, " ");
    return label + (" (" + std::string(first, strcspn(first, " ")) + ")");
  }
  return label;
}

void TdsReader::Overruns(const ChunkName* names, size_t pos, uint32_t length, size_t parentEnd,
                         size_t previous) {
  file.Log("\nTDS_READ - Error!\n");
  file.Log(
      "  Chunk %s at position %lu claims %lu bytes; the chunk that holds it ends %lu bytes "
      "on.\n",
      Label(names, pos).c_str(), (unsigned long)pos, (unsigned long)length,
      (unsigned long)(parentEnd - pos));
  Follows(names, previous);
  damaged = true;
}

void TdsReader::Follows(const ChunkName* names, size_t previous) {
  if (previous == SIZE_MAX) return;
  file.Log("  It follows chunk %s at position %lu, which claims %lu bytes.\n",
           Label(names, previous).c_str(), (unsigned long)previous,
           (unsigned long)U32(previous + 2));
}

std::string TdsReader::Name(size_t& pos, size_t end) const {
  const size_t first = pos;
  while (pos < end && data[pos] != 0) pos++;
  std::string name(reinterpret_cast<const char*>(&data[0]) + first, pos - first);
  if (pos < end) pos++;
  return name;
}

uint32_t TdsReader::Count(uint32_t claimed, size_t first, size_t end, size_t itemSize,
                          const char* what, size_t chunk, bool fatal) {
  const size_t room = first <= end ? (end - first) / itemSize : 0;
  if (claimed <= room) return claimed;
  damaged = damaged || fatal;
  file.Log(fatal ? "\nTDS_READ - Error!\n" : "\nTDS_READ - Warning!\n");
  file.Log("  %s at position %lu claims %lu items; it holds %lu.\n", what, (unsigned long)chunk,
           (unsigned long)claimed, (unsigned long)room);
  return uint32_t(room);
}

bool TdsReader::Read() {
  const size_t size = data.Size();
  if (size < 2 || U16(0) != kMain) {
    file.Log("\nTDS_READ - Fatal error!\n");
    file.Log("  Could not find the main section tag.\n");
    return false;
  }
  if (file.debug == 1) file.Log("TDS_READ: DEBUG: Read magic number.\n");
  // The version is the mesh version of the editor data where a file has the usual layout
  // (version chunk, editor data, mesh version first), else the version chunk's. A file with
  // neither says nothing about its version and is read.
  int version = -1;
  if (size >= 32 && U16(16) == kEditor && U16(22) == kMeshVersion) {
    version = data[28];
  } else if (size >= 16 && U16(6) == kVersion) {
    version = data[12];
  }
  if (version >= 0 && version < 3) {
    file.Log("\nTDS_READ - Fatal error!\n");
    file.Log("  This routine can only read 3DS version 3 or later.\n");
    file.Log("  The input file is version %d.\n", version);
    return false;
  }
  if (file.debug == 1) file.Log("TDS_READ: DEBUG: Read version number.\n");
  const uint32_t claimed = size >= kHeader ? U32(2) : uint32_t(kHeader);
  size_t length = size >= kHeader ? claimed : 0;
  if (file.debug == 1) file.Log("TDS_READ: Chunk length = %lu.\n", (unsigned long)length);
  // The chunks are walked all the same, to name the innermost one the file's end cuts.
  fileCut = claimed > size;
  if (fileCut) length = size;
  size_t pos = kHeader;
  while (length > 8 && pos + kHeader <= length) {
    const uint32_t tag = U16(pos);
    const uint32_t chunk = U32(pos + 2);
    if (file.debug == 1)
      file.Log("TDS_READ: Short int = %hu, position = %lu.\n", (unsigned short)tag,
               (unsigned long)(pos + 2));
    if (tag != kVersion && tag != kEditor && tag != kKeyframer) {
      file.Log("\nTDS_READ: Error!\n");
      file.Log("  Unexpected input, position = %lu.\n", (unsigned long)(pos + 2));
      file.Log("  TEMP_INT = %hux\n", (unsigned short)tag);
      return false;
    }
    if (chunk < kHeader) {
      file.Log("\nTDS_READ - Error!\n");
      file.Log("  Chunk %04X at position %lu claims %lu bytes, less than its own header.\n", tag,
               (unsigned long)pos, (unsigned long)chunk);
      damaged = true;
      break;
    }
    if (chunk > length - pos && !(fileCut && chunk > size - pos)) {
      Overruns(kNoNames, pos, chunk, length, SIZE_MAX);
      break;
    }
    const size_t end = chunk <= length - pos ? pos + chunk : length;
    if (tag == kEditor) Walk(pos + kHeader, end, kEditorNames, &TdsReader::Editor);
    if (tag == kKeyframer) Walk(pos + kHeader, end, kKeyframerNames, &TdsReader::Keyframer);
    if (chunk > length - pos) NoteCut(tag, pos, chunk);
    pos = end;
  }
  if (fileCut) {
    // A file cut short holds part of its model: what it would show is not the model.
    NoteCut(kMain, 0, claimed);
    file.Log("\nTDS_READ - Error!\n");
    file.Log(
        "  The file ends at byte %lu, inside chunk %04X at position %lu, which claims %lu "
        "bytes.\n",
        (unsigned long)size, cutTag, (unsigned long)cutPos, (unsigned long)cutLength);
    return false;
  }
  return !damaged;
}

bool TdsReader::Editor(uint32_t tag, size_t start, size_t end) {
  if (tag == kNamedObject) {
    Object(tag, start, end);
  } else if (tag == kMaterial) {
    Walk(start + kHeader, end, kMaterialNames, &TdsReader::Material);
  } else if (tag == 0x2100 && file.debug == 1) {
    Walk(start + kHeader, end, kAmbientColorNames, &TdsReader::Nothing);
  } else if (tag == 0x1200 && file.debug == 1) {
    Walk(start + kHeader, end, kBackgroundColorNames, &TdsReader::Nothing);
  }
  return true;
}

bool TdsReader::Object(uint32_t, size_t start, size_t end) {
  size_t pos = start + kHeader;
  const std::string name = Name(pos, end);
  if (name.empty()) {
    strcpy(file.tempName, "Default name");
    if (file.debug == 1) file.Log("      Dummy Object found\n");
  } else {
    const std::string kept = name.substr(0, kObjectNameKept);
    strcpy(file.tempName, kept.c_str());
    strcpy(file.model.objectName, kept.c_str());
    if (file.debug == 1) file.Log("      tds_read_name found name: %s.\n", file.tempName);
  }
  Walk(pos, end, kObjectNames, &TdsReader::ObjectPart);
  return true;
}

bool TdsReader::ObjectPart(uint32_t tag, size_t start, size_t end) {
  if (tag == 0x4600) {
    if (file.debug == 1) Light(start, end);
    return true;
  }
  if (tag == 0x4700) {
    if (file.debug == 1) Camera(start, end);
    return true;
  }
  if (tag != kTrimesh) return false;
  meshBase = textureBase = file.model.numPoints;
  Walk(start + kHeader, end, kTrimeshNames, &TdsReader::FaceArrayPart);
  return true;
}

// The sub-chunks of a trimesh (and, for the smoothing groups, of its face list).
bool TdsReader::FaceArrayPart(uint32_t tag, size_t start, size_t end) {
  nxModel& c = file.model;
  const size_t first = start + kHeader + 2;
  const uint32_t claimed = first <= end ? U16(start + kHeader) : 0;
  if (tag == kPointArray) {
    const uint32_t n = Count(claimed, first, end, 12, "POINT_ARRAY", start, true);
    textureBase = c.numPoints;
    for (uint32_t i = 0; i < n; i++) {
      const size_t at = first + 12 * i;
      const float x = Number(at, kTrimeshNames, start), y = Number(at + 4, kTrimeshNames, start),
                  z = Number(at + 8, kTrimeshNames, start);
      c.AddPoint(x, y, z);
    }
  } else if (tag == kFaceArray) {
    const uint32_t n = Count(claimed, first, end, 8, "FACE_ARRAY", start, true);
    faceListBase = c.numFaces;
    faceListCount = int(n);
    // A corner counts within its own object's points: one beyond them would take another
    // object's point, or none.
    const uint32_t objectPoints = uint32_t(c.numPoints - meshBase);
    for (uint32_t i = 0; i < n && !damaged; i++) {
      const size_t at = first + 8 * i;
      for (int k = 0; k < 3; k++) {
        if (U16(at + 2 * size_t(k)) < objectPoints) continue;
        file.Log("\nTDS_READ - Error!\n");
        file.Log("  Face %lu of FACE_ARRAY at position %lu names point %lu; its object has %lu.\n",
                 (unsigned long)i, (unsigned long)start, (unsigned long)U16(at + 2 * size_t(k)),
                 (unsigned long)objectPoints);
        damaged = true;
        break;
      }
      if (damaged) break;
      // The file's corners run counter-clockwise seen from outside, as the model's do.
      const int corners[3] = {meshBase + int(U16(at)), meshBase + int(U16(at + 2)),
                              meshBase + int(U16(at + 4))};
      const int f = c.AddFace(corners, 3);
      c.faceFlags[f] = int(U16(at + 6));
    }
    Walk(first + 8 * size_t(n), end, kTrimeshNames, &TdsReader::FaceListPart);
  } else if (tag == kSmoothGroup) {
    FaceListPart(tag, start, end);
  } else if (tag == kTexVerts) {
    const uint32_t n = Count(claimed, first, end, 8, "TEX_VERTS", start);
    for (uint32_t i = 0; i < n; i++) {
      const int p = textureBase + int(i);
      if (p >= c.numPoints) break;  // coordinates for points the mesh does not have
      c.pointUV[0][p] = 1 - Number(first + 8 * i, kTrimeshNames, start);
      c.pointUV[1][p] = 1 - Number(first + 8 * i + 4, kTrimeshNames, start);
    }
  } else if (tag == kMeshMatrix) {
    if (end - start >= kHeader + 48) {
      for (int r = 0; r < 4; r++) {
        for (int k = 0; k < 3; k++)
          c.transform[r][k] = Number(start + kHeader + 12 * r + 4 * k, kTrimeshNames, start);
        c.transform[r][3] = 0;
      }
    }
  } else {
    return false;
  }
  return true;
}

// The sub-chunks behind a face list: only its smoothing groups are kept.
bool TdsReader::FaceListPart(uint32_t tag, size_t start, size_t end) {
  if (tag != kSmoothGroup) return false;
  nxModel& c = file.model;
  const uint32_t n = Count(uint32_t(faceListCount), start + kHeader, end, 4, "SMOOTH_GROUP", start);
  for (uint32_t i = 0; i < n; i++) {
    const int f = faceListBase + int(i);
    if (f >= c.numFaces) break;
    c.faceSmooth[f] = int(U32(start + kHeader + 4 * i));
  }
  return true;
}

bool TdsReader::Material(uint32_t tag, size_t start, size_t end) {
  if (tag != kMaterialName) return false;
  size_t pos = start + kHeader;
  const std::string name = Name(pos, end).substr(0, nxModel::kNameSize - 1);
  if (name.empty()) {
    strcpy(file.tempName, "Default_name");
    if (file.debug == 1) file.Log("      No material name found.\n");
    return true;
  }
  strcpy(file.tempName, name.c_str());
  if (file.debug == 1) file.Log("      tds_read_long_name found name: %s.\n", file.tempName);
  strcpy(file.model.materialName, file.tempName);
  if (file.debug == 1) file.Log("      Material name %s.\n", file.model.materialName);
  return true;
}

bool TdsReader::Keyframer(uint32_t tag, size_t start, size_t end) {
  if (tag != kObjectNode) return false;
  Walk(start + kHeader, end, kNodeNames, &TdsReader::Node);
  return true;
}

bool TdsReader::Node(uint32_t tag, size_t start, size_t end) {
  if (tag == kPivot && end - start >= kHeader + 12) {
    for (int k = 0; k < 3; k++)
      file.model.pivot[k] = Number(start + kHeader + 4 * k, kNodeNames, start);
  } else if (tag == kPositionTrack && end - start >= kHeader + 20 + 12) {
    for (int k = 0; k < 3; k++)
      file.model.origin[k] = Number(start + kHeader + 20 + 4 * k, kNodeNames, start);
  } else {
    return false;
  }
  return true;
}

void TdsReader::Light(size_t start, size_t end) {
  const size_t pos = start + kHeader;
  if (end - pos < 12) return;
  file.Log("     Found light at coordinates XYZ = %f %f %f.\n", double(Float(pos)),
           double(Float(pos + 4)), double(Float(pos + 8)));
  Walk(pos + 12, end, kLightNames, &TdsReader::LightPart);
}

bool TdsReader::LightPart(uint32_t tag, size_t start, size_t end) {
  const size_t pos = start + kHeader;
  if (tag == 0x4620) {
    // The chunk's presence is what switches the light off.
    file.Log("      DL_OFF section: %0X\n", tag);
    file.Log("      Light is off\n");
  } else if (tag == 0x4610) {
    file.Log("      DL_SPOTLIGHT section tag of %0X\n", tag);
    if (end - pos >= 20) {
      file.Log("      The target of the spot is XYZ = %f %f %f.\n", double(Float(pos)),
               double(Float(pos + 4)), double(Float(pos + 8)));
      file.Log("      The hotspot of this light is %f.\n", double(Float(pos + 12)));
      file.Log("      The falloff of this light is %f.\n", double(Float(pos + 16)));
    }
  }
  return true;
}

void TdsReader::Camera(size_t start, size_t end) {
  const size_t pos = start + kHeader;
  if (end - pos < 32) return;
  file.Log(" Found camera viewpoint at XYZ = %f %f %f.\n", double(Float(pos)),
           double(Float(pos + 4)), double(Float(pos + 8)));
  file.Log("     Found camera focus coordinates at XYZ = %f %f %f.\n", double(Float(pos + 12)),
           double(Float(pos + 16)), double(Float(pos + 20)));
  file.Log("     Rotation of camera is:  %f.\n", double(Float(pos + 24)));
  file.Log("     Lens in used camera is: %f mm.\n", double(Float(pos + 28)));
  if (end - start > 38) {
    file.Log("          Found extra camera sections.\n");
    Walk(pos + 32, end, kNoNames, &TdsReader::CameraPart);
  }
}

bool TdsReader::CameraPart(uint32_t tag, size_t, size_t) {
  if (tag == 0x4710) file.Log("          CAM_SEE_CONE.\n");
  if (tag == 0x4720) file.Log("          CAM_RANGES.\n");
  return true;
}

// The bytes of a 3DS file being written, little-endian whatever the host.
class TdsWriter {
 public:
  void U16(uint32_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
  }
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void Float(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    U32(bits);
  }
  void Chunk(uint32_t tag, uint32_t length) {
    U16(tag);
    U32(length);
  }
  // A chunk whose length is filled in by Close, once its contents are written.
  size_t Open(uint32_t tag) {
    Chunk(tag, 0);
    return bytes.size() - kHeader;
  }
  void Close(size_t start) {
    const uint32_t length = uint32_t(bytes.size() - start);
    for (size_t k = 0; k < 4; k++) bytes[start + 2 + k] = uint8_t(length >> (8 * k));
  }
  void Text(const char* text, size_t length) {
    bytes.insert(bytes.end(), text, text + length);
    bytes.push_back(0);
  }

  std::vector<uint8_t> bytes;
};

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void CrossInto(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// The turn (angle in radians about a unit axis) and the scale along each axis of three axes that
// stand square to each other and make a right-handed frame. Axes without a turn give the angle 0
// about z.
void RotationOf(const double m[3][3], float* angle, float axis[3], float scale[3]) {
  double r[3][3];  // r[i][j]: component j of axis i, made unit length
  for (int i = 0; i < 3; i++) {
    const double length = std::sqrt(Dot(m[i], m[i]));
    scale[i] = float(length);
    for (int j = 0; j < 3; j++) r[i][j] = length > 0 ? m[i][j] / length : (i == j ? 1 : 0);
  }
  // The rotation maps the unit axes onto the rows: its matrix has the rows as columns.
  const double trace = r[0][0] + r[1][1] + r[2][2];
  const double cosine = std::max(-1.0, std::min(1.0, (trace - 1) / 2));
  const double a = std::acos(cosine);
  double v[3] = {r[1][2] - r[2][1], r[2][0] - r[0][2], r[0][1] - r[1][0]};
  double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (a > 1e-6 && length < 1e-6) {
    // A half turn: the axis lies along the column of R + I with the largest diagonal entry.
    int i = 0;
    for (int k = 1; k < 3; k++)
      if (r[k][k] > r[i][i]) i = k;
    for (int k = 0; k < 3; k++) v[k] = (r[i][k] + r[k][i]) / 2 + (i == k ? 1.0 : 0.0);
    length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  if (a <= 1e-6 || length < 1e-12) {
    *angle = 0;
    axis[0] = axis[1] = 0;
    axis[2] = 1;
    return;
  }
  *angle = float(a);
  for (int k = 0; k < 3; k++) axis[k] = float(v[k] / length);
}

// How the object's node places it. A reader takes the points (stored in place) back through the
// inverse of the mesh matrix, turns local x round when the matrix mirrors, takes the pivot off,
// and then scales, turns and moves them by the node's first keys. The keys hold a turn and a
// scale along the object's own axes: a mesh matrix whose axes do not stand square, or that
// flattens the object, has no such keys, and is written as the nearest matrix that has them.
struct NodePlacement {
  float matrix[4][3];  // the mesh matrix written: rows 0 to 2 the object's axes, row 3 its place
  bool rebuilt;        // the model's matrix could not be kept
  float angle, axis[3], scale[3];
  float position[3];
};

NodePlacement PlaceNode(const float transform[4][4], const float pivot[3]) {
  NodePlacement node;
  double axes[3][3], length[3];
  for (int i = 0; i < 3; i++) {
    for (int k = 0; k < 3; k++) axes[i][k] = transform[i][k];
    length[i] = std::sqrt(Dot(axes[i], axes[i]));
  }
  double across[3];
  CrossInto(axes[1], axes[2], across);
  const double volume = Dot(axes[0], across);
  bool square = std::isfinite(volume) &&
                std::fabs(volume) > 1e-12 * length[0] * length[1] * length[2] &&
                std::isfinite(transform[3][0] + transform[3][1] + transform[3][2]);
  for (int i = 0; i < 3 && square; i++)
    for (int j = i + 1; j < 3; j++)
      if (std::fabs(Dot(axes[i], axes[j])) > 1e-5 * length[i] * length[j]) square = false;
  node.rebuilt = !square;
  double held[3][3];  // the axes the keys hold
  if (square) {
    for (int i = 0; i < 3; i++)
      for (int k = 0; k < 3; k++) held[i][k] = axes[i][k];
    // The reader mirrors local x itself for a matrix that mirrors.
    if (volume < 0)
      for (double& v : held[0]) v = -v;
  } else {
    // Each axis keeps its length (1 where it has none) and is stood square to the ones before
    // it; the last is made right-handed.
    double unit[3][3];
    for (int i = 0; i < 3; i++) {
      double v[3];
      if (i == 2) {
        CrossInto(unit[0], unit[1], v);
      } else {
        for (int k = 0; k < 3; k++) v[k] = std::isfinite(axes[i][k]) ? axes[i][k] : 0;
        if (i == 1) {
          const double along = Dot(v, unit[0]);
          for (int k = 0; k < 3; k++) v[k] -= along * unit[0][k];
        }
      }
      double size = std::sqrt(Dot(v, v));
      if (!(size > 1e-6 * std::max(1.0, length[i]))) {
        // No direction of its own: any one square to the axes before it.
        const double first[3] = {1, 0, 0};
        if (i == 0) {
          for (int k = 0; k < 3; k++) v[k] = first[k];
        } else {
          const double other[3] = {std::fabs(unit[0][0]) < 0.9 ? 1.0 : 0.0,
                                   std::fabs(unit[0][0]) < 0.9 ? 0.0 : 1.0, 0};
          CrossInto(unit[0], other, v);
        }
        size = std::sqrt(Dot(v, v));
      }
      const double keep = std::isfinite(length[i]) && length[i] > 0 ? length[i] : 1.0;
      for (int k = 0; k < 3; k++) {
        unit[i][k] = v[k] / size;
        held[i][k] = unit[i][k] * keep;
      }
    }
  }
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++) node.matrix[i][k] = square ? transform[i][k] : float(held[i][k]);
  for (int k = 0; k < 3; k++)
    node.matrix[3][k] = std::isfinite(transform[3][k]) ? transform[3][k] : 0.0f;
  RotationOf(held, &node.angle, node.axis, node.scale);
  // The pivot is taken off before the keys turn and scale: the position key puts it back.
  for (int k = 0; k < 3; k++) {
    double place = node.matrix[3][k];
    for (int i = 0; i < 3; i++) place += double(pivot[i]) * held[i][k];
    node.position[k] = float(place);
  }
  return node;
}

class TdsFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "3DS"; }
  bool ReadsBinary() const override { return true; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess TdsFormat::Read(nxModelFile& file, FILE* input) const {
  nxFileBytes data = ReadWholeFile(input);
  TdsReader reader(file, data);
  return reader.Read();
}

namespace {

// A 3DS object holds at most this many points and triangles: its counts are 16 bits.
constexpr uint32_t kObjectItems = 0xFFFF;

// One object of the file: the model's points it holds, in its order, and its triangles (as
// places in the list of the model's triangles).
struct TdsPart {
  std::vector<int> points;
  std::vector<size_t> triangles;
};

// The model's triangles shared out among objects. A model within one object's counts is one
// object of all its points in their order; a larger one is cut into objects in the triangles'
// order, each with the points its triangles use (a point on the seam goes into both), and the
// points no triangle uses follow in the last ones.
std::vector<TdsPart> ShareOut(const nxModel& model, const std::vector<int>& triangles) {
  const size_t count = triangles.size() / 4;
  std::vector<TdsPart> parts(1);
  if (uint32_t(model.numPoints) <= kObjectItems && count <= kObjectItems) {
    parts[0].points.resize(size_t(model.numPoints));
    for (int i = 0; i < model.numPoints; i++) parts[0].points[size_t(i)] = i;
    parts[0].triangles.resize(count);
    for (size_t t = 0; t < count; t++) parts[0].triangles[t] = t;
    return parts;
  }
  std::vector<size_t> partOf(size_t(model.numPoints), ~size_t(0));
  for (size_t t = 0; t < count; t++) {
    int corner[3];
    bool inside = true;
    for (size_t k = 0; k < 3; k++) {
      corner[k] = model.faceVertex[triangles[4 * t + 1 + k]][triangles[4 * t]];
      inside = inside && corner[k] >= 0 && corner[k] < model.numPoints;
    }
    if (!inside) continue;  // a triangle with a corner outside the points has no place
    size_t fresh = 0;
    for (size_t k = 0; k < 3; k++) {
      const bool again = (k > 0 && corner[k] == corner[0]) || (k > 1 && corner[k] == corner[1]);
      if (!again && partOf[size_t(corner[k])] != parts.size() - 1) fresh++;
    }
    if (parts.back().points.size() + fresh > kObjectItems ||
        parts.back().triangles.size() + 1 > kObjectItems)
      parts.emplace_back();
    TdsPart& part = parts.back();
    for (const int p : corner) {
      if (partOf[size_t(p)] == parts.size() - 1) continue;
      partOf[size_t(p)] = parts.size() - 1;
      part.points.push_back(p);
    }
    part.triangles.push_back(t);
  }
  for (int i = 0; i < model.numPoints; i++) {
    if (partOf[size_t(i)] != ~size_t(0)) continue;
    if (parts.back().points.size() + 1 > kObjectItems) parts.emplace_back();
    parts.back().points.push_back(i);
  }
  return parts;
}

}  // namespace

nxSuccess TdsFormat::Write(nxModelFile& file, FILE* output) const {
  // A face list holds triangles: each polygon goes out as the triangles that cover it, and a
  // face of fewer than three corners has none.
  const nxModelTriangles& cut = nxTriangulateModel(file.model);
  if (cut.slots.empty() && file.model.numPoints > 0) {
    // Points without a triangle are no mesh to the programs that read the format.
    file.Log("\nTDS_WRITE - Error!\n");
    file.Log("  The model has no faces to write: a 3DS file holds triangle meshes.\n");
    return false;
  }
  std::vector<int> triangles;  // face, then three of its corner slots
  triangles.reserve(cut.slots.size() / 3 * 4);
  for (int f = 0; f < file.model.numFaces; f++)
    for (size_t t = cut.first[size_t(f)]; t < cut.first[size_t(f) + 1]; t += 3)
      triangles.insert(triangles.end(), {f, cut.slots[t], cut.slots[t + 1], cut.slots[t + 2]});
  const std::vector<TdsPart> parts = ShareOut(file.model, triangles);
  if (parts.size() > 1) {
    file.Log("\nTDS_WRITE - Note:\n");
    file.Log(
        "  The model's %d points and %d triangles are written as %d objects: a 3DS object holds "
        "at most 65535 of each.\n",
        file.model.numPoints, int(triangles.size() / 4), int(parts.size()));
  }
  // Every object is named after the model; all but the last (whose name a reader keeps) are
  // told apart by a number behind the name.
  std::vector<std::string> names(parts.size());
  for (size_t k = 0; k < parts.size(); k++) {
    std::string name(file.model.objectName, strnlen(file.model.objectName, kObjectNameKept));
    if (k + 1 < parts.size()) {
      const std::string number = "_" + std::to_string(k + 1);
      name = name.substr(0, kObjectNameKept - number.size()) + number;
    }
    names[k] = name;
  }
  const NodePlacement node = PlaceNode(file.model.transform, file.model.pivot);
  // A placement near a float's range may take a key past it: such a file places nothing.
  const char* const gives = "The model's placement gives";
  const float rotation[4] = {node.angle, node.axis[0], node.axis[1], node.axis[2]};
  static const char* const kRotationNames[4] = {"angle", "axis x", "axis y", "axis z"};
  if (!AllFinite(file, "TDS_WRITE", "The model holds", file.model.pivot, 3, "the pivot",
                 kAxisNames) ||
      !AllFinite(file, "TDS_WRITE", gives, &node.matrix[0][0], 12, "the mesh matrix",
                 kRowsOfThreeNames) ||
      !AllFinite(file, "TDS_WRITE", gives, node.position, 3, "the position key", kAxisNames) ||
      !AllFinite(file, "TDS_WRITE", gives, rotation, 4, "the rotation key", kRotationNames) ||
      !AllFinite(file, "TDS_WRITE", gives, node.scale, 3, "the scale key", kAxisNames))
    return false;
  if (node.rebuilt)
    file.Log(
        "TDS_WRITE - The mesh matrix shears or flattens the object, which no node keys can say: "
        "written square, with the points where they are.\n");
  TdsWriter w;
  const size_t main = w.Open(kMain);
  w.Chunk(kVersion, 10);
  w.U32(3);
  const size_t editor = w.Open(kEditor);
  w.Chunk(kMeshVersion, 10);
  w.U32(3);
  w.Chunk(0x0100, 10);
  w.Float(1.0f);
  std::vector<int> local(size_t(file.model.numPoints), 0);  // a point's number in its object
  for (size_t k = 0; k < parts.size(); k++) {
    const TdsPart& part = parts[k];
    const size_t object = w.Open(kNamedObject);
    w.Text(names[k].c_str(), names[k].size());
    const size_t trimesh = w.Open(kTrimesh);
    w.Chunk(kPointArray, uint32_t(12 * part.points.size() + 8));
    w.U16(uint32_t(part.points.size()));
    for (size_t i = 0; i < part.points.size(); i++) {
      const int p = part.points[i];
      local[size_t(p)] = int(i);
      for (int c = 0; c < 3; c++) w.Float(file.model.pointXYZ[c][size_t(p)]);
    }
    w.Chunk(kMeshMatrix, 54);
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 3; c++) w.Float(node.matrix[r][c]);
    const size_t faceArray = w.Open(kFaceArray);
    w.U16(uint32_t(part.triangles.size()));
    for (const size_t t : part.triangles) {
      const int f = triangles[4 * t];
      for (size_t c = 1; c < 4; c++) {
        const int p = file.model.faceVertex[triangles[4 * t + c]][f];
        const bool inside = p >= 0 && p < file.model.numPoints;
        w.U16(uint32_t(inside ? local[size_t(p)] : p) & 0xFFFF);
      }
      w.U16(uint32_t(file.model.faceFlags[f]) & 0xFFFF);
    }
    w.Chunk(kSmoothGroup, uint32_t(4 * part.triangles.size() + 6));
    for (const size_t t : part.triangles) w.U32(uint32_t(file.model.faceSmooth[triangles[4 * t]]));
    w.Close(faceArray);
    w.Close(trimesh);
    w.Close(object);
  }
  w.Close(editor);
  const size_t keyframer = w.Open(kKeyframer);
  w.Chunk(0xB00A, 21);
  w.U16(5);
  w.Text("MAXSCENE", 8);
  w.U16(100);
  w.U16(0);
  w.Chunk(0xB008, 14);
  w.U32(0);
  w.U32(100);
  w.Chunk(0xB009, 10);
  w.U32(0);
  for (size_t k = 0; k < parts.size(); k++) {
    const size_t objectNode = w.Open(kObjectNode);
    w.Chunk(0xB030, 8);
    w.U16(uint32_t(k));
    w.Chunk(0xB010, uint32_t(names[k].size() + 13));
    w.Text(names[k].c_str(), names[k].size());
    w.U16(0x4000);
    w.U16(0);
    w.U16(0xFFFF);
    w.Chunk(kPivot, 18);
    for (int c = 0; c < 3; c++) w.Float(file.model.pivot[c]);
    const uint16_t trackHead[8] = {0, 0, 0, 0, 0, 1, 0, 0};
    w.Chunk(kPositionTrack, 38);
    for (uint16_t v : trackHead) w.U16(v);
    w.U32(0);
    for (int c = 0; c < 3; c++) w.Float(node.position[c]);
    // The node turns and scales as the mesh matrix does, so that a reader placing the points by
    // the keyframer finds them where they are. A key's angle turns the other way round its axis
    // than the right-hand rule.
    w.Chunk(0xB021, 42);
    for (uint16_t v : trackHead) w.U16(v);
    w.U32(0);
    w.Float(-node.angle);
    for (int c = 0; c < 3; c++) w.Float(node.axis[c]);
    w.Chunk(0xB022, 38);
    for (uint16_t v : trackHead) w.U16(v);
    w.U32(0);
    for (int c = 0; c < 3; c++) w.Float(node.scale[c]);
    w.Close(objectNode);
  }
  w.Close(keyframer);
  w.Close(main);
  fwrite(w.bytes.data(), 1, w.bytes.size(), output);
  file.Log("TDS_WRITE wrote %d bytes.\n", int(w.bytes.size()));
  WarnPolylinesLeftOut(file, "TDS_WRITE", "a 3DS file holds triangle meshes only");
  return true;
}

const nxModelFormat& nxTdsModelFormat() {
  static const TdsFormat format;
  return format;
}
