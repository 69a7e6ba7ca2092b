// ROOM: a box of six walls made from a few numbers, with split walls, portals and per-wall
// textures. Every record table is bounded; an entry past its limit is refused with a message.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bsptree.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/boxstmt.h"
#include "loader/portalstmt.h"
#include "loader/scriptstmt.h"
#include "loader/polysetstmt.h"
#include "loader/polystmt.h"
#include "loader/sectorstmt.h"
#include "loader/spritestmt.h"
#include "loader/stmtreader.h"
#include "loader/thingstmt.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// Ids start at 1 because the entry {0, nullptr} ends each keyword table; a new id must not be 0.
enum {
  kMove = 1,
  kTexture = 2,
  kTextureLighting = 3,
  kTextureMipmap = 4,
  kCeilTexture = 5,
  kFloorTexture = 6,
  kLightX = 7,
  kTex = 8,
  kTextureScale = 9,
  kDim = 10,
  kFloorHeight = 11,
  kHeight = 12,
  kFloor = 13,
  kFloorCeil = 14,
  kCeiling = 15,
  kLight = 16,
  kSixface = 17,
  kThing = 18,
  kPortal = 20,
  kSplit = 21,
  kTrigger = 22,
  kActivate = 23,
  kStatBsp = 24,
  kBsp = 25,
  kSprite = 26,
  kFog = 27
};
// Where one keyword begins another, the longer one stands first: TEXTURE_SCALE before TEXTURE
// before TEX, LIGHTX before LIGHT, FLOOR_HEIGHT before FLOOR. Keep that order when adding
// keywords, since a match by prefix would otherwise stop at the shorter one.
const nxTokenEntry kRoomTable[] = {{kMove, "MOVE"},
                                   {kTextureLighting, "TEXTURE_LIGHTING"},
                                   {kTextureMipmap, "TEXTURE_MIPMAP"},
                                   {kTextureScale, "TEXTURE_SCALE"},
                                   {kTexture, "TEXTURE"},
                                   {kTex, "TEX"},
                                   {kCeilTexture, "CEIL_TEXTURE"},
                                   {kLightX, "LIGHTX"},
                                   {kLight, "LIGHT"},
                                   {kDim, "DIM"},
                                   {kHeight, "HEIGHT"},
                                   {kFloorHeight, "FLOOR_HEIGHT"},
                                   {kFloorCeil, "FLOOR_CEIL"},
                                   {kFloorTexture, "FLOOR_TEXTURE"},
                                   {kFloor, "FLOOR"},
                                   {kCeiling, "CEILING"},
                                   {kSixface, "SIXFACE"},
                                   {kThing, "THING"},
                                   {kPortal, "PORTAL"},
                                   {kSplit, "SPLIT"},
                                   {kTrigger, "TRIGGER"},
                                   {kActivate, "ACTIVATE"},
                                   {kBsp, "BSP"},
                                   {kStatBsp, "STATBSP"},
                                   {kSprite, "SPRITE"},
                                   {kFog, "FOG"},
                                   {0, nullptr}};

enum { kMoveMatrix = 1, kMoveV = 2 };
const nxTokenEntry kMoveTable[] = {{kMoveMatrix, "MATRIX"}, {kMoveV, "V"}, {0, nullptr}};

enum { kTexTexture = 1, kTexPlane = 2, kTexLen = 3 };
const nxTokenEntry kTexTable[] = {
    {kTexTexture, "TEXTURE"}, {kTexPlane, "PLANE"}, {kTexLen, "LEN"}, {0, nullptr}};

enum { kPortalPolygon = 1, kPortalSector = 2, kPortalAlpha = 3, kPortalWarp = 4 };
const nxTokenEntry kPortalTable[] = {{kPortalPolygon, "POLYGON"},
                                     {kPortalSector, "SECTOR"},
                                     {kPortalAlpha, "ALPHA"},
                                     {kPortalWarp, "WARP"},
                                     {0, nullptr}};

const int kNameSize = kLoaderNameMax + 1;

// Overrides for the wall or wall piece called name. A null texture falls back to the room's
// texture, an empty plane means no shared plane, and a length of 0 means the room's scale.
struct TextureRecord {
  char name[kNameSize] = "";
  char plane[kNameSize] = "";
  nxTextureHandle* texture = nullptr;
  float length = 0;
};

struct LightXRecord {
  char wall[kNameSize] = "";
  char animation[kNameSize] = "";
};

// A record with count distances cuts its wall into count + 1 pieces, the last one taking whatever
// is left.
struct SplitRecord {
  char wall[kNameSize] = "";
  bool horizontal = false;
  int count = 0;
  float distances[kLoaderMaxSplitDistances] = {};
};

// Holds names only: the polygon is looked up once BuildRoom has made the walls, because it may be
// a piece of a split wall.
struct PortalRecord {
  char polygon[kNameSize] = "";
  char sector[kNameSize] = "";
  int alpha = 0;
  nxWarpSpec warp;
};

// A wall or a piece of one. The vertices are indices into the sector, in order round the polygon.
// The axis names the two vertices that carry the texture space; pieces keep the axis of the wall
// they came from, so the texture runs on across the cuts. The texture record is kept as an index,
// with -1 for none.
struct WallRecord {
  char name[kNameSize] = "";
  int vertices[4] = {0, 0, 0, 0};
  int axis[2] = {0, 0};
  nxTextureHandle* texture = nullptr;
  int textureRecord = -1;
};

// Everything a ROOM statement collects before the room is built.
struct RoomState {
  const char* name = "";
  nxWorld* world = nullptr;
  nxTextureList* textures = nullptr;
  // BuildRoom applies the matrix first and then adds the vector, whatever order MOVE gave them in.
  nxMat3 matrix;
  nxVec3 vector;
  bool lighting = true;
  bool mipmap = true;
  // Texture length for walls whose record gives none of its own.
  float scale = 1.0f;
  nxTextureHandle* texture = nullptr;
  // The corners before MOVE; the box statements edit them in place and BuildRoom transforms a
  // copy.
  nxVec3 corners[8];
  // At most one of these two flags is set: BSP and STATBSP each clear the other, so the last one
  // read wins.
  bool bsp = false;
  bool staticTree = false;
  std::vector<TextureRecord> textureRecords;
  std::vector<LightXRecord> lightRecords;
  std::vector<SplitRecord> splits;
  std::vector<PortalRecord> portals;
  // Starts with the six whole walls and grows while BuildRoom walks it. A wall that was split
  // stays in the list but gets no polygon itself.
  std::vector<WallRecord> walls;
};

// Copies a name read from the file; a name longer than an object name is refused.
bool CopyName(nxLoadContext& load, char* out, const char* name, const char* what) {
  // On refusal the output is left untouched, so a record field keeps its empty default. A caller
  // with an uninitialised buffer must stop here, as ParseRoomTexture does.
  if (!load.CheckName(name, what)) return false;
  // A null name that passes the check is stored as an empty string.
  const size_t length = name ? strlen(name) : 0;  // below kNameSize, checked just above
  if (length) memcpy(out, name, length);
  out[length] = '\0';
  return true;
}

// The texture of that name: its absence is reported the way rooms do.
nxTextureHandle* FindRoomTexture(nxLoadContext& load, RoomState& room, const char* name) {
  // A room read without a texture list reports each texture as missing instead of following a null
  // pointer.
  nxTextureHandle* const handle = room.textures ? room.textures->FindByName(name) : nullptr;
  if (!handle)
    load.Fail(
        "Couldn't find texture named '%s'!\n"
        "Make sure that the TEXTURES statement has an entry for this texture.\n",
        name);
  // May be null after the message. Callers store it as it is, and MakeWallPolygon then uses the
  // room's texture in place of a record's null one.
  return handle;
}

// Room for one more texture record; the record past the limit is refused.
TextureRecord* NewTextureRecord(nxLoadContext& load, RoomState& room) {
  if (int(room.textureRecords.size()) >= kLoaderMaxRoomTextures) {
    load.Error("OVERFLOW number of colors in room!\n");
    load.Fail("A room holds at most %d texture records; room '%s'.\n", kLoaderMaxRoomTextures,
              room.name);
    return nullptr;
  }
  room.textureRecords.emplace_back();
  // The pointer holds only until the next record is added, because the vector may move its
  // contents. Callers fill the record before asking for another.
  return &room.textureRecords.back();
}

bool ReadWord(nxLoadContext& load, const nxStatement& s, const char* keyword, char* out,
              size_t size) {
  return load.CheckScan(ScanParams(s.data, "%s", out, size), 1, keyword, s.data);
}

// Reads the body of MOVE. MATRIX and V are independent, and either may be left out, which leaves
// that part of the room's transform as it was.
void ParseMove(nxLoadContext& load, RoomState& room, char* data) {
  nxStatementReader reader(load, data, kMoveTable, "Token '%s' not found while parsing a room!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    if (s.id == kMoveMatrix) ParseMatrix(load, s.data, room.matrix);
    else
      load.CheckScan(ScanParams(s.data, "%f,%f,%f", &room.vector.x, &room.vector.y, &room.vector.z),
                     3, "V", s.data);
  }
}

// Adds the record of a TEX statement, whose name is the wall it applies to. The record joins the
// list before its body is read, so a bad entry in the body costs only that field.
void ParseRoomTexture(nxLoadContext& load, RoomState& room, const char* wall, char* data) {
  char name[kNameSize];
  // The name is checked before a record is taken, so a refused name does not use up one of the
  // limited records.
  if (!CopyName(load, name, wall, "a wall")) return;
  TextureRecord* const record = NewTextureRecord(load, room);
  if (!record) return;
  // Cannot cut the name short, as CopyName has already held it to the same size.
  snprintf(record->name, kNameSize, "%s", name);
  nxStatementReader reader(load, data, kTexTable,
                           "Token '%s' not found while parsing a texture specification!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    char word[256];
    switch (s.id) {
    case kTexTexture:
      if (ReadWord(load, s, "TEXTURE", word, sizeof(word)))
        record->texture = FindRoomTexture(load, room, word);
      break;
    case kTexPlane:
      if (ReadWord(load, s, "PLANE", word, sizeof(word)))
        CopyName(load, record->plane, word, "a plane");
      break;
    case kTexLen:
      load.CheckScan(ScanParams(s.data, "%f", &record->length), 1, "LEN", s.data);
      break;
    }
  }
}

// Reads wall, direction and a list of distances, as in "north,HOR(1,2.5)". Nothing is stored until
// the list length, the scan, the direction, the room's limit and the name have all passed.
void ParseSplit(nxLoadContext& load, RoomState& room, const nxStatement& s) {
  char wall[256], direction[256];
  float distances[kLoaderMaxSplitDistances];
  int32_t count = 0;
  // The list is counted first, so that a list over the limit is told apart from bad data.
  const char* const open = strchr(s.data, '(');
  int items = 0;
  if (open) {
    items = 1;
    // One item plus one per comma up to the closing bracket: "(1,2.5)" has one comma and so two
    // items. Empty brackets also count as one item, which cannot trip the limit by itself.
    for (const char* p = open + 1; *p && *p != ')'; p++) items += *p == ',';
  }
  if (items > kLoaderMaxSplitDistances) {
    load.Fail("More than %d distances in SPLIT statement of room '%s'!\n", kLoaderMaxSplitDistances,
              room.name);
    return;
  }
  // Three results are expected: the wall, the direction and the list as a whole. The number of
  // distances comes back in count.
  const int got = ScanParams(s.data, "%s,%s(%F)", wall, sizeof(wall), direction, sizeof(direction),
                             distances, kLoaderMaxSplitDistances, &count);
  if (!load.CheckScan(got, 3, "SPLIT", s.data)) return;
  // The direction must be spelled exactly, in capitals; anything but VER or HOR refuses the
  // statement.
  const bool ver = strcmp(direction, "VER") == 0;
  if (!ver && strcmp(direction, "HOR") != 0) {
    load.Fail("Expected 'VER' or 'HOR' in SPLIT statement!\n");
    return;
  }
  if (int(room.splits.size()) >= kLoaderMaxRoomSplits) {
    load.Error("OVERFLOW number of splits in room!\n");
    load.Fail("A room holds at most %d splits; room '%s'.\n", kLoaderMaxRoomSplits, room.name);
    return;
  }
  SplitRecord record;
  if (!CopyName(load, record.wall, wall, "a wall")) return;
  record.horizontal = !ver;
  record.count = count;
  for (int i = 0; i < count; i++) record.distances[i] = distances[i];
  room.splits.push_back(record);
}

// Reads one portal. The limit is tested before the body, so the body of a portal past the limit is
// not parsed at all.
void ParsePortal(nxLoadContext& load, RoomState& room, char* data) {
  if (int(room.portals.size()) >= kLoaderMaxRoomPortals) {
    load.Error("OVERFLOW with number of portals in room!\n");
    load.Fail("A room holds at most %d portals; room '%s'.\n", kLoaderMaxRoomPortals, room.name);
    return;
  }
  PortalRecord record;
  nxStatementReader reader(load, data, kPortalTable,
                           "Token '%s' not found while parsing a portal!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    char word[256];
    switch (s.id) {
    case kPortalPolygon:
      if (ReadWord(load, s, "POLYGON", word, sizeof(word)))
        CopyName(load, record.polygon, word, "a polygon");
      break;
    case kPortalSector:
      if (ReadWord(load, s, "SECTOR", word, sizeof(word)))
        CopyName(load, record.sector, word, "a sector");
      break;
    case kPortalAlpha: {
      int32_t alpha = 0;
      if (load.CheckScan(ScanParams(s.data, "%d", &alpha), 1, "ALPHA", s.data))
        record.alpha = alpha;
      break;
    }
    case kPortalWarp: ParseWarpBody(load, s.data, record.warp, true); break;
    }
  }
  // Stored even if some entries of the body failed to scan; those fields keep their defaults.
  // Whether the polygon exists is decided later, in BuildRoom.
  room.portals.push_back(record);
}

// Both names must pass before the record is stored, so the list holds no half-filled entry.
void ParseLightX(nxLoadContext& load, RoomState& room, const nxStatement& s) {
  char wall[256], animation[256];
  if (!load.CheckScan(ScanParams(s.data, "%s,%s", wall, sizeof(wall), animation, sizeof(animation)),
                      2, "LIGHTX", s.data))
    return;
  if (int(room.lightRecords.size()) >= kLoaderMaxRoomLightx) {
    load.Error("OVERFLOW number of light animations in room!\n");
    load.Fail("A room holds at most %d light animations; room '%s'.\n", kLoaderMaxRoomLightx,
              room.name);
    return;
  }
  LightXRecord record;
  if (!CopyName(load, record.wall, wall, "a wall") ||
      !CopyName(load, record.animation, animation, "a light animation"))
    return;
  room.lightRecords.push_back(record);
}

// The point at distance d from a towards b.
nxVec3 PointBetween(const nxVec3& a, const nxVec3& b, float d) {
  // The distance is a length in the units of the points, not a fraction. From (0,0,0) towards
  // (4,0,0), d = 1 gives (1,0,0).
  const nxVec3 delta = b - a;
  const float length = sqrtf(delta * delta);
  // Points that coincide give no direction, and dividing by their distance would give values that
  // are not numbers, so the start point is returned.
  if (length < 1e-6f) return a;
  // The distance is not clamped to the edge: with an edge 4 long, d = 6 gives a point 2 beyond b.
  return a + delta * (d / length);
}

// The texture record and the light animation for a wall record of that name.
void LookUpRecords(RoomState& room, WallRecord& wall) {
  // The first record of a name wins, so a second TEX for the same wall has no effect. Without a
  // match the index is left alone, which is how a piece keeps the record it copied from its parent
  // wall.
  for (size_t i = 0; i < room.textureRecords.size(); i++)
    if (strcmp(room.textureRecords[i].name, wall.name) == 0) {
      wall.textureRecord = int(i);
      break;
    }
  // Light animations are looked up too once they exist; for now none is found.
}

// Takes the wall by value because the lookup fills in its record index. The limit counts whole
// walls and pieces together, split walls included.
bool AddRoomWallRecord(nxLoadContext& load, RoomState& room, WallRecord wall) {
  if (int(room.walls.size()) >= kLoaderMaxRoomWalls) {
    return load.Fail(
        "OVERFLOW number of walls in room: at most %d walls and pieces; '%s' was "
        "refused in room '%s'!\n",
        kLoaderMaxRoomWalls, wall.name, room.name);
  }
  LookUpRecords(room, wall);
  room.walls.push_back(wall);
  return true;
}

// A piece of a split wall: the wall's axis, texture and records, then its own records.
bool AddPiece(nxLoadContext& load, RoomState& room, const WallRecord& wall, const std::string& name,
              int a, int b, int c, int d) {
  // The suffix may push a name that was itself within the limit over it; such a piece is refused
  // rather than stored under a shortened name that no TEX or PORTAL would match.
  if (name.size() > size_t(kLoaderNameMax))
    return load.Fail("Name '%s' of a wall piece is longer than %d characters!\n", name.c_str(),
                     kLoaderNameMax);
  // Copying the whole wall hands down its axis, texture and record index. A TEX for "north"
  // therefore covers "northA" too, unless "northA" has a TEX of its own.
  WallRecord piece = wall;
  snprintf(piece.name, kNameSize, "%s", name.c_str());
  piece.vertices[0] = a;
  piece.vertices[1] = b;
  piece.vertices[2] = c;
  piece.vertices[3] = d;
  return AddRoomWallRecord(load, room, piece);
}

// Cuts pieces off one end of the wall and lets p, q, r, s shrink to what remains. HOR cuts along
// the edges p-q and s-r and names the pieces by letter; VER cuts along s-p and r-q and names them
// by number. Each distance is measured from the previous cut: HOR(1,2) on a "north" 4 long gives
// "northA", "northB" and "northC" with lengths 1, 2 and 1.
void SplitWall(nxLoadContext& load, RoomState& room, nxSector* sector, const WallRecord& wall,
               const SplitRecord& split) {
  int p = wall.vertices[0], q = wall.vertices[1], r = wall.vertices[2], s = wall.vertices[3];
  for (int j = 0; j < split.count; j++) {
    const float d = split.distances[j];
    char suffix[16];
    if (split.horizontal) {
      // The cut is placed on both opposite edges at the same distance, and the piece lies between
      // the old edge p-s and the new edge a-b.
      const int a = sector->AddVertex(PointBetween(sector->Vobj(p), sector->Vobj(q), d));
      const int b = sector->AddVertex(PointBetween(sector->Vobj(s), sector->Vobj(r), d));
      snprintf(suffix, sizeof(suffix), "%c", 'A' + j);
      // A refused piece ends the split, and the part of the wall not yet cut off gets no record.
      if (!AddPiece(load, room, wall, wall.name + std::string(suffix), p, a, b, s)) return;
      // The remaining wall now starts at this cut, so the next distance counts from here.
      p = a;
      s = b;
    } else {
      // Here the walk starts at the edge s-r and moves towards p-q, so piece 1 is the one that
      // lies at s-r.
      const int a = sector->AddVertex(PointBetween(sector->Vobj(s), sector->Vobj(p), d));
      const int b = sector->AddVertex(PointBetween(sector->Vobj(r), sector->Vobj(q), d));
      snprintf(suffix, sizeof(suffix), "%d", j + 1);
      if (!AddPiece(load, room, wall, wall.name + std::string(suffix), a, b, r, s)) return;
      s = a;
      r = b;
    }
  }
  char suffix[16];
  // The remainder takes the next suffix in the series: after two cuts it is "C" or "3".
  if (split.horizontal) snprintf(suffix, sizeof(suffix), "%c", 'A' + split.count);
  else snprintf(suffix, sizeof(suffix), "%d", split.count + 1);
  AddPiece(load, room, wall, wall.name + std::string(suffix), p, q, r, s);
}

// Turns one unsplit wall or piece into a named polygon of the sector. The texture mapping comes
// from a shared plane if the record names one that is found, otherwise from the wall's axis and a
// length.
void MakeWallPolygon(nxLoadContext& load, RoomState& room, nxSector* sector,
                     const WallRecord& wall) {
  const TextureRecord* const record =
      wall.textureRecord >= 0 ? &room.textureRecords[size_t(wall.textureRecord)] : nullptr;
  // The record's own texture comes first; a record that gives only a plane or a length, or whose
  // texture was not found, leaves the room's texture in force.
  nxTextureHandle* const texture = record && record->texture ? record->texture : wall.texture;
  nxPolygon3D* const polygon = sector->NewPolygon(texture);
  // PORTAL finds its polygon by this name, so a polygon must be named before the portals are
  // handled.
  nxNameObject::AddName(polygon, wall.name);
  for (const int v : wall.vertices) polygon->AddVertex(v);
  nxPolyPlane* const shared = record && record->plane[0]
                                  ? LoaderFindPlane(load, room.world, record->plane, wall.name)
                                  : nullptr;
  if (shared) {
    polygon->SetPolyPlane(shared);
  } else {
    // A length of 0 is the default and means not given, so "LEN" with 0 has the same effect as no
    // LEN.
    const float length = record && record->length != 0 ? record->length : room.scale;
    // The axis vertices are those of the whole wall even for a piece. Using the piece's own
    // corners would start the texture afresh at each cut.
    polygon->SetTextureSpaceVectors(sector->Vwor(wall.axis[0]), sector->Vwor(wall.axis[1]), length);
  }
  polygon->SetFlags(kPolyMipmap, room.mipmap ? kPolyMipmap : 0);
  polygon->SetFlags(kPolyLighting, room.lighting ? kPolyLighting : 0);
}

// Builds the sector's geometry from the collected records: corners, six walls, pieces, polygons,
// and then portals, which need the polygons. It runs once, after the whole statement has been
// read.
void BuildRoom(nxLoadContext& load, RoomState& room, nxSector* sector) {
  // Every number read is finite, but a large MOVE times a large DIM need not be: a corner at
  // infinity gives planes and a start of no number, which nothing can draw or save.
  nxVec3 corners[8];
  // All eight corners are tested before the first is added, so a room that fails here gets no
  // vertices and no walls at all.
  for (int i = 0; i < 8; i++) {
    corners[i] = room.matrix * room.corners[i] + room.vector;
    if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) ||
        !std::isfinite(corners[i].z)) {
      load.Fail("Room '%s' has a corner beyond the range of a float after its MOVE!\n", room.name);
      return;
    }
  }
  // Added in order to a sector whose walls are not yet made, so that corner i has vertex index i,
  // as the wall table below takes for granted.
  for (const nxVec3& c : corners) sector->AddVertex(c);

  // The four vertices go round each wall in one consistent sense: two walls that meet run along
  // their common edge in opposite directions, as north does with 1 to 3 and east with 3 to 1.
  // Changing the order of one wall would turn it to face the other way. The axis is the wall's
  // first two vertices.
  static const struct {
    const char* name;
    int vertices[4];
    int axis[2];
  } kWalls[6] = {{"north", {0, 1, 3, 2}, {0, 1}}, {"east", {1, 5, 7, 3}, {1, 5}},
                 {"south", {5, 4, 6, 7}, {5, 4}}, {"west", {4, 0, 2, 6}, {4, 0}},
                 {"up", {4, 5, 1, 0}, {4, 5}},    {"down", {2, 3, 7, 6}, {2, 3}}};
  for (const auto& w : kWalls) {
    WallRecord wall;
    // These are the names that TEX, SPLIT and PORTAL refer to; "up" and "down" are also the names
    // given to the records of CEIL_TEXTURE and FLOOR_TEXTURE.
    snprintf(wall.name, kNameSize, "%s", w.name);
    memcpy(wall.vertices, w.vertices, sizeof(wall.vertices));
    memcpy(wall.axis, w.axis, sizeof(wall.axis));
    wall.texture = room.texture;
    AddRoomWallRecord(load, room, wall);
  }

  // Pieces are appended while the list is walked, so it is walked by index.
  for (size_t i = 0; i < room.walls.size(); i++) {
    // A copy, not a reference: SplitWall appends to the same vector, which may move its contents.
    const WallRecord wall = room.walls[i];
    const SplitRecord* split = nullptr;
    // The first split for a name wins. Pieces come round in this loop as well, so SPLIT of
    // "northA" cuts a piece made by SPLIT of "north". This ends because each piece's name is
    // longer than its parent's and the list is bounded.
    for (const SplitRecord& s : room.splits)
      if (strcmp(s.wall, wall.name) == 0) {
        split = &s;
        break;
      }
    // A wall that is split gets no polygon under its own name; a portal has to name one of the
    // pieces.
    if (split) SplitWall(load, room, sector, wall, *split);
    else MakeWallPolygon(load, room, sector, wall);
  }

  for (const PortalRecord& portal : room.portals) {
    nxPolygon3D* const polygon = sector->GetPolygon(portal.polygon);
    if (!polygon) {
      load.Fail("Error locating polygon '%s' in room '%s'!\n", portal.polygon, room.name);
      // One bad portal is reported and skipped; the others are still set.
      continue;
    }
    LoaderSetPortal(load, polygon, portal.sector, room.world);
    LoaderApplyWarp(polygon, portal.warp);
    LoaderSetPortalAlpha(polygon, portal.alpha);
  }
  if (room.bsp) sector->UseBsp();
  if (room.staticTree) sector->UseStaticTree(kBspMinimizeSplits);
}

}  // namespace

// Reads the body in one pass. Box, texture, split and portal entries are only collected, while
// lights, things, sprites, fog and triggers go to the sector as they are met. The sector is
// returned even when some entries failed; the failures are reported through the load context.
nxSector* ParseRoomStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                             nxTextureList* textures) {
  RoomState room;
  room.name = name ? name : "";
  room.world = world;
  room.textures = textures;
  // The room starts as a unit box, so one without any box statement still has walls.
  LoaderUnitBox(room.corners);

  // Made before the body is read, because things, lights and triggers need a sector to attach to.
  nxSector* const sector = NewLoadedSector(load, name);

  nxStatementReader reader(load, data, kRoomTable, "Token '%s' not found while parsing a room!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kRoomTable, s.id);
    // BSP and STATBSP are bare keywords; the others are skipped after a message when they carry no
    // data.
    if (s.id != kBsp && s.id != kStatBsp && !load.NeedData(s)) continue;
    char word[256];
    switch (s.id) {
    case kMove: ParseMove(load, room, s.data); break;
    case kTextureLighting:
    case kTextureMipmap: {
      int32_t on = 0;
      // The result goes to whichever of the two settings the keyword names. A failed scan leaves
      // the default, which is on.
      if (load.CheckScan(ScanParams(s.data, "%b", &on), 1, keyword, s.data))
        (s.id == kTextureLighting ? room.lighting : room.mipmap) = on != 0;
      break;
    }
    case kTextureScale:
      load.CheckScan(ScanParams(s.data, "%f", &room.scale), 1, keyword, s.data);
      break;
    case kTexture:
      if (ReadWord(load, s, keyword, word, sizeof(word)))
        room.texture = FindRoomTexture(load, room, word);
      break;
    case kTex: ParseRoomTexture(load, room, s.name, s.data); break;
    case kCeilTexture:
    case kFloorTexture: {
      if (!ReadWord(load, s, keyword, word, sizeof(word))) break;
      nxTextureHandle* const texture = FindRoomTexture(load, room, word);
      TextureRecord* const record = NewTextureRecord(load, room);
      if (!record) break;
      // Shorthand for a TEX of the wall "up" or "down". The first record of a name wins, so a TEX
      // for "up" placed earlier takes precedence over this one.
      snprintf(record->name, kNameSize, "%s", s.id == kCeilTexture ? "up" : "down");
      record->texture = texture;
      break;
    }
    case kLightX: ParseLightX(load, room, s); break;
    // The box statements all work on the same eight corners, each starting from what the earlier
    // ones left.
    case kDim: ParseBoxCorners(load, room.corners, kBoxDim, s, keyword); break;
    case kHeight: ParseBoxCorners(load, room.corners, kBoxHeight, s, keyword); break;
    case kFloorHeight: ParseBoxCorners(load, room.corners, kBoxFloorHeight, s, keyword); break;
    case kFloorCeil: ParseBoxCorners(load, room.corners, kBoxFloorCeil, s, keyword); break;
    case kFloor: ParseBoxCorners(load, room.corners, kBoxFloor, s, keyword); break;
    case kCeiling: ParseBoxCorners(load, room.corners, kBoxCeiling, s, keyword); break;
    case kPortal: ParsePortal(load, room, s.data); break;
    case kSplit: ParseSplit(load, room, s); break;
    case kBsp:
      room.bsp = true;
      room.staticTree = false;
      break;
    case kStatBsp:
      room.bsp = false;
      room.staticTree = true;
      break;
    case kFog: ParseFogStatement(load, sector, keyword, s.data); break;
    case kLight: sector->AddLight(ParseLightStatement(load, s.data)); break;
    case kSixface:
    case kThing:
      if (load.CheckName(s.name, "a thing"))
        sector->AddThing(
            s.id == kThing ? ParseThingStatement(load, s.name, world, s.data, textures, sector)
                           : ParseSixfaceStatement(load, s.name, world, s.data, textures, sector));
      break;
    case kTrigger:
    case kActivate: LoaderObjectTrigger(load, sector, s, s.id == kActivate, nullptr); break;
    case kSprite: LoaderSectorSprite(load, sector, world, s, textures); break;
    }
  }
  // Built only now, so that entries may come in any order: a TEXTURE or TEXTURE_SCALE at the end
  // of the body still applies to all walls.
  BuildRoom(load, room, sector);
  return sector;
}
