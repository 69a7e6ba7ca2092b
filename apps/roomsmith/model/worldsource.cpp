#include "roomsmith/model/worldsource.h"

#include <cstring>
#include <set>
#include <vector>

#include "util/tokenparser.h"

namespace {

// What becomes of a statement: the models stand for it (skipped), it is written back as it
// stands, it opens a block of its own, or the editor leaves it out.
enum Fate {
  kModeled = 1,
  kKept,
  kKeptAfter,
  kDropped,
  kSector,
  kRoom,
  kThing,
  kSixface,
  kSprite,
  kTextures,
  kPolygon
};

struct Row {
  int fate;
  const char* keyword;
};

// The keywords in the order of the world reader's own tables: the parser takes the first
// keyword that the text begins with, so TEXTURE_SCALE has to come before TEXTURE.
const Row kWorldTable[] = {{kSector, "SECTOR"},        {kRoom, "ROOM"},    {kKept, "PLANE"},
                           {kKeptAfter, "COLLECTION"}, {kKept, "SCRIPT"},  {kTextures, "TEXTURES"},
                           {kKept, "LIGHTX"},          {kThing, "THING"},  {kSixface, "SIXFACE"},
                           {kSprite, "SPRITE"},        {kKept, "LIBRARY"}, {kModeled, "START"},
                           {kKept, "SOUNDS"},          {0, nullptr}};

const Row kTexturesTable[] = {{kKept, "MAX_TEXTURES"}, {kKept, "TEXTURE"}, {0, nullptr}};

const Row kSectorTable[] = {{kModeled, "VERTEX"},  {kModeled, "CIRCLE"}, {kPolygon, "POLYGON"},
                            {kModeled, "TEXNR"},   {kModeled, "TEXLEN"}, {kKept, "TRIGGER"},
                            {kKept, "ACTIVATE"},   {kKept, "LIGHTX"},    {kKept, "FOG"},
                            {kKept, "BSP"},        {kKept, "STATBSP"},   {kKept, "THING"},
                            {kKept, "SIXFACE"},    {kModeled, "LIGHT"},  {kKept, "SPRITE"},
                            {kModeled, "SKYDOME"}, {0, nullptr}};

const Row kRoomTable[] = {{kModeled, "MOVE"},
                          {kDropped, "TEXTURE_LIGHTING"},
                          {kDropped, "TEXTURE_MIPMAP"},
                          {kModeled, "TEXTURE_SCALE"},
                          {kModeled, "TEXTURE"},
                          {kModeled, "TEX"},
                          {kModeled, "CEIL_TEXTURE"},
                          {kDropped, "LIGHTX"},
                          {kModeled, "LIGHT"},
                          {kModeled, "DIM"},
                          {kModeled, "HEIGHT"},
                          {kModeled, "FLOOR_HEIGHT"},
                          {kModeled, "FLOOR_CEIL"},
                          {kModeled, "FLOOR_TEXTURE"},
                          {kModeled, "FLOOR"},
                          {kModeled, "CEILING"},
                          {kKept, "SIXFACE"},
                          {kKept, "THING"},
                          {kModeled, "PORTAL"},
                          {kModeled, "SPLIT"},
                          {kKept, "TRIGGER"},
                          {kKept, "ACTIVATE"},
                          {kKept, "BSP"},
                          {kKept, "STATBSP"},
                          {kKept, "SPRITE"},
                          {kKept, "FOG"},
                          {0, nullptr}};

// A SECTOR's polygon: the texture (space included), the portal and its warp and alpha are the
// model's; the rest is written back.
const Row kPolygonTable[] = {{kModeled, "TEXNR"},   {kKept, "LIGHTING"},    {kKept, "MIPMAP"},
                             {kModeled, "PORTAL"},  {kModeled, "WARP"},     {kKept, "LIGHTX"},
                             {kModeled, "TEXTURE"}, {kModeled, "VERTICES"}, {kKept, "UVA"},
                             {kKept, "UV"},         {kKept, "COLORS"},      {kKept, "FLATCOL"},
                             {kModeled, "ALPHA"},   {kKept, "FOG"},         {kKept, "COSFACT"},
                             {kKept, "GOURAUD"},    {kKept, "CLIP"},        {0, nullptr}};

// A thing template: its vertices and polygons are the model's (the MOVE is in the vertices
// already, a FILE's mesh too, but without its triangles' shading, so a FILE counts as left out);
// curves and fog are written back, with the texture statements in
// their places, since a curve takes the texture named before it.
const Row kThingTable[] = {
    {kModeled, "VERTEX"}, {kModeled, "CIRCLE"},   {kModeled, "POLYGON"}, {kKept, "BEZIER"},
    {kKept, "TEXNR"},     {kKept, "TEXLEN"},      {kKept, "FOG"},        {kModeled, "MOVE"},
    {kDropped, "FILE"},   {kKept, "CURVECENTER"}, {kKept, "CURVESCALE"}, {kKept, "CURVECONTROL"},
    {0, nullptr}};

const Row kSixfaceTable[] = {{kModeled, "MOVE"},
                             {kModeled, "TEXTURE_SCALE"},
                             {kModeled, "TEXTURE"},
                             {kModeled, "CEIL_TEXTURE"},
                             {kModeled, "DIM"},
                             {kModeled, "HEIGHT"},
                             {kModeled, "FLOOR_HEIGHT"},
                             {kModeled, "FLOOR_CEIL"},
                             {kModeled, "FLOOR_TEXTURE"},
                             {kModeled, "FLOOR"},
                             {kModeled, "CEILING"},
                             {kKept, "FOG"},
                             {0, nullptr}};

const Row kSpriteTable[] = {
    {kModeled, "TEXNR"}, {kModeled, "FRAME"}, {kModeled, "ACTION"}, {kModeled, "TRIANGLE"},
    {kKept, "SKELETON"}, {kModeled, "FILE"},  {0, nullptr}};

// The statement as it can be written again: keyword, name and data block.
std::string Text(const char* keyword, const char* name, const char* data) {
  std::string text = keyword;
  if (name) text += std::string(" '") + name + "'";
  if (data) text += std::string(" (") + data + ")";
  return text;
}

// Whether a comment starts where the parser looks for the next statement.
bool CommentAhead(const char* cursor) {
  while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n') cursor++;
  return *cursor == ';';
}

// The name in a statement's data as a portal names it: quotes and blanks around it go.
std::string Unquoted(const char* data) {
  std::string text = data ? data : "";
  const size_t first = text.find_first_not_of(" \t\r\n'");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n'");
  return text.substr(first, last - first + 1);
}

// Runs through a block's statements; each calls back with its fate, keyword, name and data.
// Comments between them set *comments.
template <typename Visit>
bool Walk(char* text, const Row* rows, bool* comments, Visit visit) {
  // The parser's table numbers the rows, so that the keyword found is known.
  std::vector<nxTokenEntry> table;
  for (const Row* r = rows; r->keyword; r++) table.push_back({int32_t(r - rows + 1), r->keyword});
  table.push_back({0, nullptr});
  char* cursor = text;
  for (;;) {
    char* name = nullptr;
    char* data = nullptr;
    if (CommentAhead(cursor)) *comments = true;
    const int id = nxTokenParser::NextObject(&cursor, table.data(), &name, &data).id;
    if (id == kTokenEnd) return true;
    if (id < 0) return false;
    visit(rows[id - 1].fate, rows[id - 1].keyword, name, data);
  }
}

}  // namespace

bool nxWorldSource::Scan(const char* source) {
  std::string copy = source ? source : "";
  copy.push_back(0);
  char* cursor = &copy[0];
  static const nxTokenEntry kTop[] = {{1, "WORLD"}, {0, nullptr}};
  char* worldName = nullptr;
  char* worldData = nullptr;
  comments = CommentAhead(cursor);
  if (nxTokenParser::NextObject(&cursor, kTop, &worldName, &worldData).id != 1 || !worldData)
    return false;
  name = worldName ? worldName : "";
  if (CommentAhead(cursor)) comments = true;
  bool* const noted = &comments;

  std::set<std::string> sectorNames, templateNames, spriteNames;
  auto drop = [this](const char* keyword, const char* what, const char* owner) {
    dropped.push_back(std::string(keyword) + " of " + what + " '" + owner + "'");
  };

  return Walk(
      worldData, kWorldTable, noted, [&](int fate, const char* keyword, char* name, char* data) {
        const std::string owner = name ? name : "";
        switch (fate) {
        case kKept: before.push_back(Text(keyword, name, data)); break;
        case kKeptAfter: after.push_back(Text(keyword, name, data)); break;
        case kTextures:
          if (data)
            Walk(data, kTexturesTable, noted,
                 [&](int, const char* k, char* n, char* d) { textures.push_back(Text(k, n, d)); });
          break;
        case kSector:
        case kRoom: {
          // The reader takes the first sector of a name and skips the others.
          if (!data || !sectorNames.insert(owner).second) break;
          nxKeptStatements& kept = sectors[owner];
          std::set<std::string> polygonNames;
          Walk(data, fate == kSector ? kSectorTable : kRoomTable, noted,
               [&](int f, const char* k, char* n, char* d) {
                 if (f == kKept) kept.push_back(Text(k, n, d));
                 else if (f == kDropped)
                   drop(k, fate == kSector ? "sector" : "room", owner.c_str());
                 else if (f == kPolygon && d && polygonNames.insert(n ? n : "").second) {
                   const std::string key = SectorPolygonKey(owner, n ? n : "");
                   nxKeptStatements& own = polygons[key];
                   Walk(d, kPolygonTable, noted, [&](int pf, const char* pk, char* pn, char* pd) {
                     if (pf == kKept) own.push_back(Text(pk, pn, pd));
                     else if (fate == kSector && strcmp(pk, "PORTAL") == 0)
                       portals[key] = Unquoted(pd);
                   });
                 }
               });
          break;
        }
        case kThing:
        case kSixface: {
          if (!data || !templateNames.insert(owner).second) break;
          nxKeptStatements& kept = thingTemplates[owner];
          // A curve takes the texture and texture length named before it: each is written just
          // before its curve, so that what the editor writes ahead of the kept statements does not
          // change them.
          std::string texture, length = "TEXLEN (1)";
          Walk(data, fate == kThing ? kThingTable : kSixfaceTable, noted,
               [&](int f, const char* k, char* n, char* d) {
                 // A model file's mesh is the model's, but as plain polygons: the shading and
                 // texture coordinates of its triangles are not saved.
                 if (f == kDropped) drop(k, "thing template", owner.c_str());
                 if (f != kKept) return;
                 if (strcmp(k, "TEXNR") == 0) {
                   texture = Text(k, n, d);
                 } else if (strcmp(k, "TEXLEN") == 0) {
                   length = Text(k, n, d);
                 } else {
                   if (strcmp(k, "BEZIER") == 0) {
                     if (!texture.empty()) kept.push_back(texture);
                     kept.push_back(length);
                   }
                   kept.push_back(Text(k, n, d));
                 }
               });
          break;
        }
        case kSprite: {
          if (!data || !spriteNames.insert(owner).second) break;
          nxKeptStatements& kept = spriteTemplates[owner];
          Walk(data, kSpriteTable, noted, [&](int f, const char* k, char* n, char* d) {
            if (f == kKept) kept.push_back(Text(k, n, d));
          });
          break;
        }
        }
      });
}

bool nxWorldSource::ScanLibrary(const char* source) {
  std::string copy = source ? source : "";
  copy.push_back(0);
  char* cursor = &copy[0];
  static const nxTokenEntry kTop[] = {{1, "LIBRARY"}, {0, nullptr}};
  char* libraryName = nullptr;
  char* libraryData = nullptr;
  if (nxTokenParser::NextObject(&cursor, kTop, &libraryName, &libraryData).id != 1 || !libraryData)
    return false;
  static const Row kLibraryTable[] = {{kTextures, "TEXTURES"},
                                      {kKept, "THING"},
                                      {kKept, "SPRITE"},
                                      {kKept, "SOUNDS"},
                                      {0, nullptr}};
  bool* const noted = &comments;
  return Walk(libraryData, kLibraryTable, noted, [&](int fate, const char* k, char* n, char* d) {
    if (fate == kKept) before.push_back(Text(k, n, d));
    else if (d)
      Walk(d, kTexturesTable, noted,
           [&](int, const char* tk, char* tn, char* td) { textures.push_back(Text(tk, tn, td)); });
  });
}
