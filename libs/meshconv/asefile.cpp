// ASCII scene export: nested "*KEYWORD { ... }" sections; the geometric objects become one mesh.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"
#include "meshconv/triangulate.h"
#include "platform/platform.h"

using namespace nxmeshtext;

namespace {

// The keywords the reader tells apart: the sections it checks, their words, and the lines it
// passes over. A word is known by its hash in a table made when the program is compiled, not by
// comparing it with list after list.
enum AseWord : int {
  kGeomObject,
  kScene,
  kMesh,
  kNodeTm,
  kMeshCFaceList,
  kMeshCVertList,
  kMeshFaceList,
  kMeshNormals,
  kMeshTFaceList,
  kMeshTVertList,
  kMeshVertexList,
  kNodeName,
  kPropCastShadow,
  kPropMotionBlur,
  kPropRecvShadow,
  kMeshNumCVertex,
  kMeshNumCVFaces,
  kMeshNumFaces,
  kMeshNumTVertex,
  kMeshNumTVFaces,
  kMeshNumVertex,
  kTimeValue,
  kMeshCFace,
  kMeshVertCol,
  kMeshFace,
  kMeshFaceNormal,
  kMeshVertexNormal,
  kMeshTFace,
  kMeshTVert,
  kMeshVertex,
  kTmRow0,
  kTmRow1,
  kTmRow2,
  kTmRow3,
  kInheritPos,
  kInheritRot,
  kInheritScl,
  kTmPos,
  kTmRotAngle,
  kTmRotAxis,
  kTmScale,
  kTmScaleAxis,
  kTmScaleAxisAng,
  kSceneAmbientStatic,
  kSceneBackgroundStatic,
  kSceneFilename,
  kSceneFirstFrame,
  kSceneFrameSpeed,
  kSceneLastFrame,
  kSceneTicksPerFrame,
  kWordCount
};
static_assert(kWordCount <= 64, "a section's words are a mask of 64 bits");

// In the order of AseWord.
constexpr const char* kWords[kWordCount] = {"*GEOMOBJECT",
                                            "*SCENE",
                                            "*MESH",
                                            "*NODE_TM",
                                            "*MESH_CFACELIST",
                                            "*MESH_CVERTLIST",
                                            "*MESH_FACE_LIST",
                                            "*MESH_NORMALS",
                                            "*MESH_TFACELIST",
                                            "*MESH_TVERTLIST",
                                            "*MESH_VERTEX_LIST",
                                            "*NODE_NAME",
                                            "*PROP_CASTSHADOW",
                                            "*PROP_MOTIONBLUR",
                                            "*PROP_RECVSHADOW",
                                            "*MESH_NUMCVERTEX",
                                            "*MESH_NUMCVFACES",
                                            "*MESH_NUMFACES",
                                            "*MESH_NUMTVERTEX",
                                            "*MESH_NUMTVFACES",
                                            "*MESH_NUMVERTEX",
                                            "*TIMEVALUE",
                                            "*MESH_CFACE",
                                            "*MESH_VERTCOL",
                                            "*MESH_FACE",
                                            "*MESH_FACENORMAL",
                                            "*MESH_VERTEXNORMAL",
                                            "*MESH_TFACE",
                                            "*MESH_TVERT",
                                            "*MESH_VERTEX",
                                            "*TM_ROW0",
                                            "*TM_ROW1",
                                            "*TM_ROW2",
                                            "*TM_ROW3",
                                            "*INHERIT_POS",
                                            "*INHERIT_ROT",
                                            "*INHERIT_SCL",
                                            "*TM_POS",
                                            "*TM_ROTANGLE",
                                            "*TM_ROTAXIS",
                                            "*TM_SCALE",
                                            "*TM_SCALEAXIS",
                                            "*TM_SCALEAXISANG",
                                            "*SCENE_AMBIENT_STATIC",
                                            "*SCENE_BACKGROUND_STATIC",
                                            "*SCENE_FILENAME",
                                            "*SCENE_FIRSTFRAME",
                                            "*SCENE_FRAMESPEED",
                                            "*SCENE_LASTFRAME",
                                            "*SCENE_TICKSPERFRAME"};

constexpr size_t TextLength(const char* text) {
  size_t n = 0;
  while (text[n]) n++;
  return n;
}

constexpr uint32_t WordHash(const char* word, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t k = 0; k < length; k++) hash = (hash ^ uint8_t(word[k])) * 16777619u;
  return hash;
}

constexpr int kSlots = 256;  // a power of two, several times the keywords: probes stay short

struct WordTable {
  int8_t word[kSlots];  // the keyword in each slot, -1 for none
  uint8_t length[kWordCount];
};

constexpr WordTable MakeWordTable() {
  WordTable table{};
  for (int s = 0; s < kSlots; s++) table.word[s] = -1;
  for (int w = 0; w < kWordCount; w++) {
    const size_t length = TextLength(kWords[w]);
    table.length[w] = uint8_t(length);
    uint32_t s = WordHash(kWords[w], length) & (kSlots - 1);
    while (table.word[s] >= 0) s = (s + 1) & (kSlots - 1);
    table.word[s] = int8_t(w);
  }
  return table;
}

constexpr WordTable kWordTable = MakeWordTable();

// The keyword the text is, or -1 when it is none of them (case and all must match).
int FindWord(const char* word, size_t length) {
  if (length == 0 || word[0] != '*') return -1;  // every keyword begins with '*'
  for (uint32_t s = WordHash(word, length) & (kSlots - 1);; s = (s + 1) & (kSlots - 1)) {
    const int w = kWordTable.word[s];
    if (w < 0) return -1;
    if (kWordTable.length[w] == length && memcmp(kWords[w], word, length) == 0) return w;
  }
}

constexpr uint64_t Bit(AseWord w) { return uint64_t(1) << w; }

// Reads an integer that may follow white space, in 64 bits: indices are checked after the
// offsets are added.
bool ReadIndex(const char*& p, int64_t* value) {
  p = SkipSpace(p);
  return ReadInt64(p, value);
}

struct SectionWords;

// A read under way: what the lines read so far leave for the next ones, and the data line
// being read.
struct AseReader {
  explicit AseReader(nxModelFile& file) : file(file) {}

  nxModelFile& file;
  const char* p = nullptr;                // the rest of the line, behind its keyword
  bool atFirst = false;                   // the keyword is the line's first word
  const SectionWords* section = nullptr;  // the checked section the line stands in
  int pointOffset = 0, faceOffset = 0;    // the object's first point and face
  int normalFace = -1, normalSlot = 0;    // the face whose vertex normals come next
  int64_t most = 0;                       // the largest count worth making room for
  std::vector<int> corners;
  std::string word;
  bool refused = false;  // an index that is not wholly one refuses the file

  // A missing number or index makes its item bad. A number that is not finite is told with
  // its line and read as 0: the item keeps it.
  bool Number(float* value) {
    const bool read = file.ReadNumber("ASE_READ", p, value);
    if (!read) file.numBad++;
    return read;
  }
  // Reads an index behind white space at p; false (counted bad) when none is there. A word that
  // is not wholly an index ("2x", "abc") names no item of the file: it is logged, refused is
  // set, and the handler's line refuses the file.
  bool WholeIndex(int64_t* value) {
    if (WholeInt64(p, value)) return true;
    if (*p == 0) {
      file.numBad++;
      return false;
    }
    refused = true;
    file.NotAnIndex("ASE_READ", p, WordEnd(p));
    return false;
  }
  // A count of the items that follow, which only makes room for them: false when there is none,
  // and for a word that is not wholly a count, which is told as a word that is not a number.
  bool Count(int64_t* value) {
    if (WholeInt64(p, value)) return true;
    if (*p != 0) p = file.NotANumber("ASE_READ", p, WordEnd(p));
    return false;
  }
  // An index and three numbers behind the keyword; false (counted bad) when one is missing.
  bool IndexAndTriple(int64_t* index, float* xyz) {
    bool ok = WholeIndex(index);
    for (int k = 0; k < 3 && !refused; k++) ok = Number(&xyz[k]) && ok;
    return ok;
  }
  // Counts the line as bad and logs it with the section's message.
  inline void BadLine();
};

// Acts on a data line of a checked section; false when the file is refused (logged).
using AseHandler = bool (*)(AseReader& r);

// Opening the bracket of a section.
bool StartPoints(AseReader& r) {
  r.pointOffset = r.file.model.numPoints;
  return true;
}

bool StartFaces(AseReader& r) {
  r.faceOffset = r.file.model.numFaces;
  return true;
}

bool StartTransform(AseReader& r) {
  for (int row = 0; row < 4; row++)
    for (int c = 0; c < 4; c++) r.file.model.transform[row][c] = row == c ? 1.0f : 0.0f;
  return true;
}

struct SectionWords {
  AseWord level;
  uint64_t nextWord;  // words whose line goes on with its next word
  uint64_t nextLine;  // words whose line is done
  const char* message;
  AseHandler opened;  // acts on the section's opening bracket, or null
};

void AseReader::BadLine() {
  file.numBad++;
  file.Log(section->message, file.numTextLines);
}

// Sections whose keywords are checked; every other section's words are passed over.
constexpr SectionWords kSections[] = {
    {kGeomObject, Bit(kNodeTm) | Bit(kMesh),
     Bit(kNodeName) | Bit(kPropCastShadow) | Bit(kPropMotionBlur) | Bit(kPropRecvShadow),
     "Bad data in GEOMOBJECT, line %d\n", nullptr},
    {kMesh,
     Bit(kMeshCFaceList) | Bit(kMeshCVertList) | Bit(kMeshFaceList) | Bit(kMeshNormals) |
         Bit(kMeshTFaceList) | Bit(kMeshTVertList) | Bit(kMeshVertexList),
     Bit(kMeshNumCVertex) | Bit(kMeshNumCVFaces) | Bit(kMeshNumFaces) | Bit(kMeshNumTVertex) |
         Bit(kMeshNumTVFaces) | Bit(kMeshNumVertex) | Bit(kTimeValue),
     "Bad data in MESH, line %d\n", nullptr},
    {kMeshCFaceList, 0, Bit(kMeshCFace), "Bad data in MESH_CFACE, line %d\n", nullptr},
    {kMeshCVertList, 0, Bit(kMeshVertCol), "Bad data in MESH_CVERTLIST, line %d\n", nullptr},
    {kMeshFaceList, 0, Bit(kMeshFace), "Bad data in MESH_FACE_LIST, line %d\n", StartFaces},
    {kMeshNormals, 0, Bit(kMeshFaceNormal) | Bit(kMeshVertexNormal),
     "Bad data in MESH_NORMALS, line %d\n", nullptr},
    {kMeshTFaceList, 0, Bit(kMeshTFace), "Bad data in MESH_TFACE_LIST, line %d\n", nullptr},
    {kMeshTVertList, 0, Bit(kMeshTVert), "Bad data in MESH_TVERTLIST, line %d\n", nullptr},
    {kMeshVertexList, 0, Bit(kMeshVertex), "Bad data in MESH_VERTEX_LIST, line %d\n", StartPoints},
    {kNodeTm, 0,
     Bit(kTmRow0) | Bit(kTmRow1) | Bit(kTmRow2) | Bit(kTmRow3) | Bit(kInheritPos) |
         Bit(kInheritRot) | Bit(kInheritScl) | Bit(kNodeName) | Bit(kTmPos) | Bit(kTmRotAngle) |
         Bit(kTmRotAxis) | Bit(kTmScale) | Bit(kTmScaleAxis) | Bit(kTmScaleAxisAng),
     "Bad data in NODE_TM, line %d\n", StartTransform},
    {kScene, 0,
     Bit(kSceneAmbientStatic) | Bit(kSceneBackgroundStatic) | Bit(kSceneFilename) |
         Bit(kSceneFirstFrame) | Bit(kSceneFrameSpeed) | Bit(kSceneLastFrame) |
         Bit(kSceneTicksPerFrame),
     "Bad data in SCENE, line %d\n", nullptr},
};

// The checked section a level's name opens, or null for one whose words are passed over.
const SectionWords* SectionOf(const std::string& name) {
  const int w = FindWord(name.data(), name.size());
  for (const SectionWords& s : kSections)
    if (s.level == w) return &s;
  return nullptr;
}

// The first bracket of a line from p to end, or end when it has none before a zero byte (where
// the line's words end). Sixteen bytes are looked at in one step: a line of animation keys is
// passed over whole.
const char* FindBracket(const char* p, const char* const end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    const __m128i zero = _mm_setzero_si128();
    auto found = [&](const char* at) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return unsigned(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, open), _mm_cmpeq_epi8(chunk, close)),
                       _mm_cmpeq_epi8(chunk, zero))));
    };
    // The last sixteen bytes are looked at together, those before them looked at already.
    const char* const last = end - 16;
    for (;; p += 16) {
      if (p > last) p = last;
      if (const unsigned hits = found(p)) {
        p += __builtin_ctz(hits);
        return *p ? p : end;
      }
      if (p == last) return end;
    }
  }
#endif
  for (; p < end; p++)
    if (*p == '{' || *p == '}' || *p == 0) return *p ? p : end;
  return end;
}

// True for a line that is passed over whatever section it stands in: the export line and
// comments. word is the line's first word.
bool SkippedLine(const char* word, size_t length) {
  return (length == 8 && memcmp(word, "*COMMENT", 8) == 0) ||
         (length == 19 && memcmp(word, "*3DSMAX_ASCIIEXPORT", 19) == 0);
}

// True when the rest of a line opens a block: an unknown keyword there names a block that is
// passed over whole.
bool OpensBlock(const char* p) {
  std::string word;
  while (TakeWord(p, word))
    if (word == "{") return true;
  return false;
}

// The data lines the reader acts on; the other words a section lists are passed over.

bool VertexColor(AseReader& r) {
  int64_t i;
  float rgb[3];
  const bool ok = r.IndexAndTriple(&i, rgb);
  const int64_t point = i + r.pointOffset;
  if (!ok || point < 0 || point >= r.file.model.numPoints) {
    if (ok) r.file.numBad++;
  } else {
    for (int c = 0; c < 3; c++) r.file.model.pointRGB[c][size_t(point)] = rgb[c];
  }
  return true;
}

bool Face(AseReader& r) {
  // The face number, whole up to its colon ("0:"); faces count in file order all the same.
  int64_t n;
  const char* const number = SkipSpace(r.p);
  if (*number != 0 && (!ReadIndex(r.p, &n) || (*r.p != ':' && *r.p != 0 && !IsSpace(*r.p))))
    return r.file.NotAnIndex("ASE_READ", number, WordEnd(number));
  TakeWord(r.p, r.word);  // the colon behind it
  r.corners.clear();
  for (const char* label : {"A:", "B:", "C:", "D:"}) {
    if (!TakeWord(r.p, r.word) || r.word != label) break;
    int64_t corner;
    if (!r.WholeIndex(&corner)) break;
    int point;
    if (!r.file.FitIndex(corner + r.pointOffset, "ASE_READ", &point)) return false;
    r.corners.push_back(point);
  }
  r.file.model.AddFace(r.corners.data(), int(r.corners.size()));
  return true;
}

// Room is made for the counts an object gives before its lists, up to what the file's size
// can hold: a count is no promise.
bool PointCount(AseReader& r) {
  nxModel& model = r.file.model;
  int64_t n;
  if (r.Count(&n) && n > 0 && n <= r.most)
    model.Reserve(size_t(model.numPoints) + size_t(n), size_t(model.numFaces),
                  size_t(model.faceStart.back()));
  return true;
}

bool FaceCount(AseReader& r) {
  nxModel& model = r.file.model;
  int64_t n;
  if (r.Count(&n) && n > 0 && n <= r.most)
    model.Reserve(size_t(model.numPoints), size_t(model.numFaces) + size_t(n),
                  size_t(model.faceStart.back()) + 3 * size_t(n));
  return true;
}

bool FaceNormal(AseReader& r) {
  int64_t f;
  float xyz[3];
  const bool ok = r.IndexAndTriple(&f, xyz);
  // Face numbers count within their object, whose faces follow the earlier objects'.
  const int64_t face = f + r.faceOffset;
  r.normalFace = ok && face >= 0 && face < r.file.model.numFaces ? int(face) : -1;
  r.normalSlot = 0;
  if (r.normalFace >= 0)
    for (int c = 0; c < 3; c++) r.file.model.faceNormal[c][r.normalFace] = xyz[c];
  else if (ok) r.file.numBad++;
  return true;
}

bool VertexNormal(AseReader& r) {
  int64_t i;
  float xyz[3];
  const bool ok = r.IndexAndTriple(&i, xyz);
  if (ok && r.normalFace >= 0 && r.normalSlot < r.file.model.faceOrder[r.normalFace])
    for (int c = 0; c < 3; c++) r.file.model.vertexNormal[c][r.normalSlot][r.normalFace] = xyz[c];
  r.normalSlot++;
  return true;
}

bool Vertex(AseReader& r) {
  if (!r.atFirst) {
    r.BadLine();
    return true;
  }
  int64_t i;
  float xyz[3];
  const bool ok = r.IndexAndTriple(&i, xyz);
  const int64_t point = i + r.pointOffset;
  // The points are in world space already: the node matrix only tells where the object's own
  // axes lie. A point may replace an earlier one or come next, never leave a gap.
  if (ok && (i < 0 || point > r.file.model.numPoints)) {
    r.BadLine();
  } else if (ok) {
    if (point == r.file.model.numPoints) r.file.model.AddPoint(0, 0, 0);
    for (int c = 0; c < 3; c++) r.file.model.pointXYZ[c][size_t(point)] = xyz[c];
  }
  return true;
}

// A column of the node matrix.
template <int kColumn>
bool TransformRow(AseReader& r) {
  float uvw[3];
  bool ok = true;
  for (float& v : uvw) ok = r.Number(&v) && ok;
  if (ok)
    for (int row = 0; row < 3; row++) r.file.model.transform[row][kColumn] = uvw[row];
  return true;
}

struct AseLine {
  AseWord word;
  AseHandler handle;
};

constexpr AseLine kLines[] = {
    {kMeshVertCol, VertexColor},   {kMeshFace, Face},
    {kMeshNumVertex, PointCount},  {kMeshNumFaces, FaceCount},
    {kMeshFaceNormal, FaceNormal}, {kMeshVertexNormal, VertexNormal},
    {kMeshVertex, Vertex},         {kTmRow0, TransformRow<0>},
    {kTmRow1, TransformRow<1>},    {kTmRow2, TransformRow<2>},
    {kTmRow3, TransformRow<3>},
};

struct LineTable {
  AseHandler handle[kWordCount];  // null for a word whose line is passed over
};

constexpr LineTable MakeLineTable() {
  LineTable table{};
  for (const AseLine& line : kLines) table.handle[line.word] = line.handle;
  return table;
}

// The handler of each keyword, found by the keyword's number.
constexpr LineTable kLineTable = MakeLineTable();

// Without colours in the file every corner keeps the default it has; with them the first three
// corners of each face take their points' colours.
void ColorCorners(nxModel& model) {
  if (!model.ColorsGiven()) return;
  for (int f = 0; f < model.numFaces; f++)
    for (int j = 0; j < 3 && j < model.faceOrder[f]; j++) {
      const int point = model.faceVertex[j][f];
      if (point >= 0 && point < model.numPoints)
        for (int c = 0; c < 3; c++) model.vertexRGB[c][j][f] = model.pointRGB[c][point];
    }
}

class AseFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "ASE"; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  // The corners take the colours the file gave their points.
  void AfterRead(nxModelFile& file) const override { file.model.CopyPointColorsToCorners(); }
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess AseFormat::Read(nxModelFile& file, FILE* input) const {
  AseReader r(file);
  int opened = 0, closed = 0, level = 0;
  std::string word, previous;
  file.levelName.assign(1, "Top");
  std::vector<int> levelLine(1, 0);  // the line on which each open level's bracket stands
  // The checked section each open level is, null for one whose words are passed over.
  std::vector<const SectionWords*> levelSection(1, nullptr);

  // A point's or a face's line takes more than 20 bytes.
  const platform::nxFileStatus status = platform::StatusOf(input);
  r.most = status.kind == platform::nxFileKind::kFile ? status.size / 20 : 0;

  nxStreamLines lines(input);
  const char *line, *lineEnd;
  while (lines.Next(&line, &lineEnd)) {
    file.numTextLines++;
    if (!levelSection[size_t(level)]) {
      // In a section passed over (animation tracks, materials) only brackets count: a line
      // without one changes nothing.
      if (FindBracket(line, lineEnd) == lineEnd) continue;
    }
    file.inputLine.assign(line, size_t(lineEnd - line));
    const char* p = file.inputLine.c_str();
    previous.clear();
    for (bool atFirst = true; TakeWord(p, word); atFirst = false, previous = word) {
      const bool open = word.size() == 1 && word[0] == '{';
      const bool close = word.size() == 1 && word[0] == '}';
      if (open) {
        level = ++opened - closed;
        file.levelName.resize(size_t(level) + 1);
        file.levelName[size_t(level)] = previous;
        levelLine.resize(size_t(level) + 1);
        levelLine[size_t(level)] = file.numTextLines;
        levelSection.resize(size_t(level) + 1);
        levelSection[size_t(level)] = SectionOf(previous);
      } else if (close) {
        level = opened - ++closed;
        if (closed > opened) {
          file.Log("\nASE_READ - Fatal error!\n");
          file.Log("  Extraneous right bracket on line %d\n", file.numTextLines);
          file.Log("Currently processing field:\n");
          file.Log("%s\n", file.levelName[0].c_str());
          return false;
        }
      }
      // Only brackets are looked for in a line of a section passed over; most lines of such
      // sections (animation keys, materials) have none, and nothing more.
      if (atFirst && SkippedLine(word.data(), word.size())) break;
      const SectionWords* const known = levelSection[size_t(level)];
      if (!known) {
        if (!strpbrk(p, "{}")) break;
        continue;
      }
      if (open || close) {
        if (open && known->opened) known->opened(r);
        continue;
      }
      const int id = FindWord(word.data(), word.size());
      const uint64_t bit = id >= 0 ? Bit(AseWord(id)) : 0;
      if (known->nextWord & bit) continue;
      r.section = known;
      if (!(known->nextLine & bit)) {
        // A keyword this reader does not know that opens a block (an animation track, say):
        // the block is passed over, its brackets counted.
        if (OpensBlock(p)) continue;
        r.BadLine();
        break;
      }
      if (const AseHandler handle = kLineTable.handle[id]) {
        r.p = p;
        r.atFirst = atFirst;
        if (!handle(r) || r.refused) return false;
      }
      break;  // every data line is done with its keyword
    }
  }
  if (level > 0) {
    // A file cut short holds part of its model: what it would show is not the model.
    file.Log("\nASE_READ - Error!\n");
    file.Log("  The file ends on line %d inside '%s', opened on line %d.\n", file.numTextLines,
             file.levelName[size_t(level)].c_str(), levelLine[size_t(level)]);
    return false;
  }
  ColorCorners(file.model);
  return true;
}

nxSuccess AseFormat::Write(nxModelFile& file, FILE* output) const {
  if (file.model.numPoints > 0 && nxTriangulateModel(file.model).slots.empty()) {
    // Points without a triangle are no mesh to the programs that read the format.
    file.Log("\nASE_WRITE - Error!\n");
    file.Log("  The model has no faces to write: an ASE file holds triangle meshes.\n");
    return false;
  }
  int lines = 0;
  auto put = [&](const char* text) {
    fputs(text, output);
    lines++;
  };
  put("*3DSMAX_ASCIIEXPORT 200\n");
  fprintf(output, "*COMMENT \"%s, created by MORPHEX.\"\n", file.outputName.c_str());
  fprintf(output, "*COMMENT \"Original data in %s\"\n", file.inputName.c_str());
  lines += 2;
  for (const char* line :
       {"*SCENE {\n", "  *SCENE_FILENAME \"\"\n", "  *SCENE_FIRSTFRAME 0\n",
        "  *SCENE_LASTFRAME 100\n", "  *SCENE_FRAMESPEED 30\n", "  *SCENE_TICKSPERFRAME 160\n",
        "  *SCENE_BACKGROUND_STATIC 0.0000 0.0000 0.0000\n",
        "  *SCENE_AMBIENT_STATIC 0.0431 0.0431 0.0431\n", "}\n", "*GEOMOBJECT {\n"})
    put(line);
  fprintf(output, "  *NODE_NAME \"%s\"\n", file.model.objectName);
  lines++;
  for (const char* line :
       {"  *NODE_TM {\n", "    *NODE_NAME \"Object01\"\n", "    *INHERIT_POS 0 0 0\n",
        "    *INHERIT_ROT 0 0 0\n", "    *INHERIT_SCL 0 0 0\n",
        "    *TM_ROW0 1.0000 0.0000 0.0000\n", "    *TM_ROW1 0.0000 1.0000 0.0000\n",
        "    *TM_ROW2 0.0000 0.0000 1.0000\n", "    *TM_ROW3 0.0000 0.0000 0.0000\n",
        "    *TM_POS 0.0000 0.0000 0.0000\n", "    *TM_ROTAXIS 0.0000 0.0000 0.0000\n",
        "    *TM_ROTANGLE 0.0000\n", "    *TM_SCALE 1.0000 1.0000 1.0000\n",
        "    *TM_SCALEAXIS 0.0000 0.0000 0.0000\n", "    *TM_SCALEAXISANG 0.0000\n", "  }\n",
        "  *MESH {\n", "    *TIMEVALUE 0\n"})
    put(line);
  // A face here is a triangle (readers leave a fourth corner out): every polygon goes out as the
  // triangles that cover it, numbered in order so that each normal meets its own triangle.
  const nxModelTriangles& cut = nxTriangulateModel(file.model);
  const std::vector<int>& slots = cut.slots;
  const std::vector<size_t>& first = cut.first;  // face f: slots first[f] on
  fprintf(output, "    *MESH_NUMVERTEX %d\n", file.model.numPoints);
  fprintf(output, "    *MESH_NUMFACES %d\n", int(slots.size() / 3));
  lines += 2;
  put("    *MESH_VERTEX_LIST {\n");
  for (int i = 0; i < file.model.numPoints; i++) {
    fprintf(output, "      *MESH_VERTEX %d %s %s %s\n", i,
            nxCoordinateText(file.model.pointXYZ[0][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[1][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[2][i]).Text());
    lines++;
  }
  put("    }\n");
  put("    *MESH_FACE_LIST {\n");
  int n = 0;
  for (int f = 0; f < file.model.numFaces; f++)
    for (size_t t = first[size_t(f)]; t < first[size_t(f) + 1]; t += 3) {
      fprintf(output, "      *MESH_FACE %d: A: %d B: %d C: %d", n++,
              file.model.faceVertex[slots[t]][f], file.model.faceVertex[slots[t + 1]][f],
              file.model.faceVertex[slots[t + 2]][f]);
      fprintf(output, " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING *MESH_MTLID 1\n");
      lines++;
    }
  put("    }\n");
  put("    *MESH_NUMTVERTEX 0\n");
  put("    *MESH_NUMCVERTEX 0\n");
  put("    *MESH_NORMALS {\n");
  n = 0;
  for (int f = 0; f < file.model.numFaces; f++)
    for (size_t t = first[size_t(f)]; t < first[size_t(f) + 1]; t += 3) {
      fprintf(output, "      *MESH_FACENORMAL %d %s %s %s\n", n++,
              nxFixedText(file.model.faceNormal[0][f]).Text(),
              nxFixedText(file.model.faceNormal[1][f]).Text(),
              nxFixedText(file.model.faceNormal[2][f]).Text());
      lines++;
      for (size_t k = t; k < t + 3; k++) {
        const int j = slots[k];
        fprintf(output, "      *MESH_VERTEXNORMAL %d %s %s %s\n", file.model.faceVertex[j][f],
                nxFixedText(file.model.vertexNormal[0][j][f]).Text(),
                nxFixedText(file.model.vertexNormal[1][j][f]).Text(),
                nxFixedText(file.model.vertexNormal[2][j][f]).Text());
        lines++;
      }
    }
  for (const char* line : {"    }\n", "  }\n", "  *PROP_MOTIONBLUR 0\n", "  *PROP_CASTSHADOW 1\n",
                           "  *PROP_RECVSHADOW 1\n", "}\n"})
    put(line);
  file.Log("\nASE_WRITE - Wrote %d text lines;\n", lines);
  WarnPolylinesLeftOut(file, "ASE_WRITE", "an ASE file holds triangle meshes only");
  return true;
}

const nxModelFormat& nxAseModelFormat() {
  static const AseFormat format;
  return format;
}
