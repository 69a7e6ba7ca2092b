// The world writer of one model: the two number forms, the statements of each kind, texture
// collection, and the refusals of what the world-file reader could not read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>
#include <memory>
#include <string>

#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "roomsmith_model/model_helpers.h"
#include "util/nameobject.h"

namespace {

std::string Short(float value) {
  char buffer[64];
  FormatNumber(buffer, sizeof(buffer), value);
  return buffer;
}

// For models that are expected to be written: a refusal is reported as a failure, and whatever
// reached the sink is still returned, so the comparison shows how far the writer got.
std::string Text(const nxEditorModel& model) {
  nxMemorySink sink;
  EXPECT_TRUE(model.Write(sink));
  return sink.text;
}

// For cases where a refusal is a valid outcome, so nothing is reported here and the caller judges
// the result.
bool Writes(const nxEditorModel& model) {
  nxMemorySink sink;
  return model.Write(sink);
}

// The test owns the handle and polygons are given a raw pointer to it, so it has to stay alive
// until the model has been written.
std::unique_ptr<nxTextureHandle> Texture(const char* name) {
  std::unique_ptr<nxTextureHandle> texture(new nxTextureHandle(nullptr));
  nxNameObject::AddName(texture.get(), name);
  return texture;
}

// Whole numbers lose the decimal point, trailing zeros are dropped, and negative zero is written
// without its sign.
TEST(NumberFormTest, ShortestForm) {
  struct {
    float value;
    const char* text;
  } const cases[] = {{0.5f, "0.5"},   {0.25f, "0.25"},   {1.0f, "1"},       {100.0f, "100"},
                     {1.2f, "1.2"},   {-2.0f, "-2"},     {0.0f, "0"},       {-0.0f, "0"},
                     {1.25f, "1.25"}, {-0.75f, "-0.75"}, {0.001f, "0.001"}, {123.5f, "123.5"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, Short(c.value)) << c.value;
  // Reading the text back gives the same number, so a second save writes the same text.
  for (const float v : {0.318182f, 1.04545f, 0.363636f, 2.3f, -0.15f})
    EXPECT_EQ(v, strtof(Short(v).c_str(), nullptr)) << v;
}

// Rounds to two decimals and then drops trailing zeros, so 2.25 stays and 10.1 has one decimal.
// The sign survives rounding: -0.001 becomes "-0", where the shortest form writes a plain 0 for
// negative zero.
TEST(NumberFormTest, TwoDecimalForm) {
  struct {
    float value;
    const char* text;
  } const cases[] = {{1.0f, "1"},     {0.5f, "0.5"},    {2.25f, "2.25"},
                     {-0.001f, "-0"}, {100.0f, "100"},  {-2.0f, "-2"},
                     {0.0f, "0"},     {1.234f, "1.23"}, {10.1f, "10.1"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, FormatDecimal(c.value)) << c.value;
}

TEST(ModelWriterTest, SectorAndThingStatements) {
  nxEditorModel sector(nxEditorModel::kSector, nullptr);
  sector.SetName("s0");
  AddPoints(sector, {{1, 0.5f, -2}, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}});
  std::unique_ptr<nxTextureHandle> stone = Texture("stone.bmp");
  nxEditorPolygon* const wall = Polygon(sector, {0, 1, 2, 3});
  wall->texture = stone.get();
  ASSERT_TRUE(sector.AddPolygon(wall, nullptr));
  nxEditorPolygon* const door = Polygon(sector, {0, 1, 2});
  // The space makes the writer put this portal name in quotes, while "annex" below is written
  // bare. This polygon has no texture and therefore gets no TEXNR line.
  door->portal = "big hall";
  ASSERT_TRUE(sector.AddPolygon(door, nullptr));
  nxEditorPolygon* const glass = Polygon(sector, {1, 2, 3});
  glass->portal = "annex";
  // A mirror portal without a warp of its own is written as the short WARP (MIRROR()), on the same
  // line as the portal and the alpha.
  glass->mirror = 1;
  glass->alpha = 30;
  ASSERT_TRUE(sector.AddPolygon(glass, nullptr));
  // The short light form lists position, radius, colour and the dynamic flag in this order:
  // (1,2,3:10,1,0.5,0.25,1).
  nxEditorLight* const light = new nxEditorLight(&sector);
  light->x = 1;
  light->y = 2;
  light->z = 3;
  light->radius = 10;
  light->r = 1;
  light->g = 0.5f;
  light->b = 0.25f;
  light->dynamic = 1;
  ASSERT_TRUE(sector.AddLight(light, nullptr));

  EXPECT_EQ(
      "  Sector 's0' (\n"
      "    TEXLEN (4)\n"
      "    VERTEX (1,0.5,-2)\n"
      "    VERTEX (0,0,0)\n"
      "    VERTEX (1,1,1)\n"
      "    VERTEX (0,1,0)\n"
      "    POLYGON 's0_p1' (\n        VERTICES (0,1,2,3)\n"
      "        TEXNR ('stone.bmp')\n"
      "    )\n"
      "    POLYGON 's0_p2' (\n        VERTICES (0,1,2)\n"
      "        PORTAL ('big hall')\n"
      "    )\n"
      "    POLYGON 's0_p3' (\n        VERTICES (1,2,3)\n"
      "        PORTAL (annex)  WARP (MIRROR()) ALPHA (30)\n"
      "    )\n"
      "    LIGHT (1,2,3:10,1,0.5,0.25,1)\n"
      "  )\n\n",
      Text(sector));

  // A thing writes its corners last first; it has no lights to write.
  nxEditorModel thing(nxEditorModel::kThing, nullptr);
  thing.SetName("t0");
  AddPoints(thing, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(thing.AddPolygon(Polygon(thing, {0, 1, 2}), nullptr));
  ASSERT_TRUE(thing.AddLight(new nxEditorLight(&thing), nullptr));
  // Searching for fragments keeps this part to the two points that set a thing apart from a
  // sector.
  EXPECT_NE(std::string::npos, Text(thing).find("VERTICES (2,1,0)\n"));
  EXPECT_EQ(std::string::npos, Text(thing).find("LIGHT"));
}

// What a model read from a file carries beyond the editor's own fields comes back as read:
// a warp with every digit and its after vector, the polygon's own texture space or shared
// plane, the polygon's and the model's kept statements, a light's halo; a position the
// two-decimal form would move keeps its digits.
TEST(ModelWriterTest, WhatAFileGaveIsWrittenBack) {
  nxEditorModel sector(nxEditorModel::kSector, nullptr);
  sector.SetName("hall");
  // 1.2345678 would become 1.23 in two decimals and shift the corner, so the writer has to switch
  // to the exact form for it.
  AddPoints(sector, {{0, 0, 0}, {1, 0, 0}, {0, 1.2345678f, 0}});
  nxEditorPolygon* const door = Polygon(sector, {0, 1, 2});
  door->portal = "hall";
  door->alpha = 25;
  // A warp object takes the place of the mirror shorthand and is written out in full, as matrix, V
  // and W.
  door->warp.reset(new nxEditorWarp);
  door->warp->matrix = nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, 1);
  door->warp->vector = nxVec3(0, 0, 0);
  // The W part depends on this flag, not on the vector being non-zero.
  door->warp->hasAfter = true;
  door->warp->after = nxVec3(0.1f, 0, 29.6f);
  door->textureSpace.reset(new nxEditorTextureSpace);
  door->textureSpace->matrix = nxMat3(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f);
  // One third has no short decimal form; 0.33333334 is the shortest text that reads back as the
  // same float.
  door->textureSpace->vector = nxVec3(1.0f / 3, 0, 0);
  // Kept statements are plain text to the writer. They come out unchanged, one to a line and in
  // their order, at the end of the polygon.
  door->kept = {"GOURAUD", "FLATCOL (1,0,0)"};
  ASSERT_TRUE(sector.AddPolygon(door, nullptr));
  nxEditorPolygon* const floor = Polygon(sector, {2, 1, 0});
  floor->textureSpace.reset(new nxEditorTextureSpace);
  // A plane name wins over the matrix and vector: the statement refers to the shared plane and no
  // numbers are written.
  floor->textureSpace->plane = "floorplane";
  ASSERT_TRUE(sector.AddPolygon(floor, nullptr));
  nxEditorLight* const light = new nxEditorLight(&sector);
  light->radius = 5;
  light->r = light->g = light->b = 1;
  // The halo has no place in the short light form, so this light is written with named parts:
  // CENTER, RADIUS, COLOR and HALO.
  light->halo = true;
  ASSERT_TRUE(sector.AddLight(light, nullptr));
  // The model's own kept statements follow the lights, just before the closing parenthesis.
  sector.kept = {"FOG (0.5,0.5,0.5,0.2)", "THING 'box' (TEMPLATE ('cube'))"};

  EXPECT_EQ(
      "  Sector 'hall' (\n"
      "    TEXLEN (4)\n"
      "    VERTEX (0,0,0)\n"
      "    VERTEX (1,0,0)\n"
      "    VERTEX (0,1.2345678,0)\n"
      "    POLYGON 'hall_p1' (\n        VERTICES (0,1,2)\n"
      "        PORTAL (hall)\n        WARP (MATRIX (-1,0,0,0,1,0,0,0,1) V (0,0,0) W (0.1,0,29.6))\n"
      "        ALPHA (25)\n"
      "        TEXTURE (MATRIX (0.5,0,0,0,0.5,0,0,0,0.5) V (0.33333334,0,0))\n"
      "        GOURAUD\n"
      "        FLATCOL (1,0,0)\n"
      "    )\n"
      "    POLYGON 'hall_p2' (\n        VERTICES (2,1,0)\n"
      "        TEXTURE (PLANE (floorplane))\n"
      "    )\n"
      "    LIGHT (CENTER (0,0,0) RADIUS (5) COLOR (1,1,1) HALO)\n"
      "    FOG (0.5,0.5,0.5,0.2)\n"
      "    THING 'box' (TEMPLATE ('cube'))\n"
      "  )\n\n",
      Text(sector));
  // The fewest digits that read back as the same number.
  for (const float value : {0.1f, 29.6f, 1.0f / 3, -2.5f, 1e-8f, 123456.789f})
    EXPECT_EQ(value, strtof(FormatExact(value).c_str(), nullptr)) << FormatExact(value);
  EXPECT_EQ("0", FormatExact(-0.0f));
}

TEST(ModelWriterTest, AnEmptyModelWritesItsFrameOnly) {
  nxEditorModel sector(nxEditorModel::kSector, nullptr);
  sector.SetName("empty");
  // A vertex is written even though no polygon uses it, so loose points survive saving.
  AddPoints(sector, {{1, 2, 3}});
  EXPECT_EQ("  Sector 'empty' (\n    TEXLEN (4)\n    VERTEX (1,2,3)\n  )\n\n", Text(sector));
  nxEditorModel thing(nxEditorModel::kThing, nullptr);
  thing.SetName("bare");
  EXPECT_EQ("  THING 'bare' (\n    TEXLEN (4)\n  )\n\n", Text(thing));
  nxMemorySink sink;
  // Kind 9 has no statement. The writer must notice this before its first write, since the sink is
  // expected to stay empty.
  EXPECT_FALSE(nxEditorModel(9, nullptr).Write(sink));
  EXPECT_EQ("", sink.text);
}

TEST(ModelWriterTest, SpriteStatements) {
  nxEditorModel sprite(nxEditorModel::kSprite, nullptr);
  sprite.SetName("bot");
  nxEditorVertex v = Vertex(1.25f, 0, 3);
  // Texture coordinates follow the position after a colon, so this vertex becomes
  // V(1.25,0,3:0.5,1); vertices made by AddPoints have 0,0.
  v.u = 0.5f;
  v.v = 1;
  ASSERT_TRUE(sprite.AddVertex(v, nullptr));
  AddPoints(sprite, {{0, 1, 0}, {0, 0, 1}});
  // Renamed before the action is built, because the steps refer to frames by name and the writer
  // refuses a step whose frame does not exist.
  ASSERT_TRUE(sprite.SetFrameName(0, "stand"));
  ASSERT_TRUE(sprite.SelectFrame(1, "step"));
  // The new frame is current and began as a copy, so this changes vertex 1 in "step" and leaves it
  // at y = 1 in "stand".
  sprite.GetVertex(1).y = 2;
  nxEditorAction* const walk = new nxEditorAction;
  walk->SetName("walk");
  walk->AddStep("stand", 100);
  walk->AddStep("step", 250);
  ASSERT_TRUE(sprite.AddAction(walk, nullptr));
  // The indices appear in the file as stored, 0, 2, 1; the reversal applied to things does not
  // apply to sprites.
  nxEditorPolygon* const triangle = Polygon(sprite, {0, 2, 1});
  triangle->SetName(nullptr);
  ASSERT_TRUE(sprite.AddPolygon(triangle, nullptr));

  // Without a texture there is no TEXNR line.
  EXPECT_EQ(
      "  SPRITE 'bot' (\n"
      "    FRAME 'stand' (V(1.25,0,3:0.5,1) V(0,1,0:0,0) V(0,0,1:0,0))\n"
      "    FRAME 'step' (V(1.25,0,3:0.5,1) V(0,2,0:0,0) V(0,0,1:0,0))\n"
      "    ACTION 'walk' (F(stand,100) F(step,250))\n"
      "    TRIANGLE (0,2,1)\n"
      "  )\n\n",
      Text(sprite));
  std::unique_ptr<nxTextureHandle> skin = Texture("skin.png");
  sprite.SetTexture(skin.get());
  // The first 40 characters are exactly the opening line, 17 with its newline, and the TEXNR line,
  // 23.
  EXPECT_EQ("  SPRITE 'bot' (\n    TEXNR ('skin.png')\n", Text(sprite).substr(0, 40));
}

TEST(ModelWriterTest, RoomStatementNeedsItsFiveVerticesAndAPolygon) {
  nxEditorModel room(nxEditorModel::kRoom, nullptr);
  room.SetName("o0");
  AddPoints(room, {{0, -1, 0}, {4, -1, 1}, {5, -1, 6}, {0, -1, 6}});
  ASSERT_TRUE(room.AddPolygon(Polygon(room, {0, 1, 2}), nullptr));
  // Refused with a valid polygon but four vertices: the floor's corners are there, and the fifth
  // vertex, which gives HEIGHT, is not.
  EXPECT_FALSE(Writes(room));
  AddPoints(room, {{0, 2.5f, 0}});
  std::unique_ptr<nxTextureHandle> stone = Texture("stone.bmp");
  // This one texture is used for the walls, the floor and the ceiling, so it appears three times
  // in the statement.
  room.GetPolygon(0)->texture = stone.get();
  EXPECT_EQ(
      "  ROOM 'o0' (\n"
      "    FLOOR_CEIL ((0,0)(5,1)(4,6)(0,6))\n"
      "    FLOOR_HEIGHT (-1)\n"
      "    HEIGHT (2.5)\n"
      "        TEXTURE ('stone.bmp')\n"
      " TEX'down'(TEXTURE ('stone.bmp'))\n"
      " TEX'up' (TEXTURE ('stone.bmp'))\n"
      "  )\n\n",
      Text(room));
  nxEditorModel bare(nxEditorModel::kRoom, nullptr);
  AddPoints(bare, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}});
  // The opposite case: five vertices, but no polygon.
  EXPECT_FALSE(Writes(bare));
}

TEST(ModelWriterTest, WhatTheReaderCouldNotReadBackStopsTheWriter) {
  std::unique_ptr<nxTextureHandle> odd = Texture("it's.bmp");
  struct {
    const char* what;
    // The cases are plain function pointers, so the lambdas cannot capture the texture and receive
    // it as an argument.
    void (*spoil)(nxEditorModel&, nxTextureHandle*);
  } const cases[] = {
      {"portal with a quote",
       [](nxEditorModel& m, nxTextureHandle*) { m.GetPolygon(0)->portal = "o'hall"; }},
      {"portal with a parenthesis",
       [](nxEditorModel& m, nxTextureHandle*) { m.GetPolygon(0)->portal = "a)"; }},
      {"texture with a quote",
       [](nxEditorModel& m, nxTextureHandle* t) { m.GetPolygon(0)->texture = t; }},
      {"index past the vertices",
       [](nxEditorModel& m, nxTextureHandle*) { m.GetPolygon(0)->Index(1) = 9; }},
      {"frame name with a parenthesis",
       [](nxEditorModel& m, nxTextureHandle*) { m.SetFrameName(0, "f(1)"); }},
      {"action of a missing frame", [](nxEditorModel& m, nxTextureHandle*) {
         nxEditorAction* const a = new nxEditorAction;
         // No frame is called "gone", so the reader would have nothing to attach this step to.
         a->AddStep("gone", 10);
         m.AddAction(a, nullptr);
       }}};
  for (const auto& c : cases) {
    nxEditorModel sprite(nxEditorModel::kSprite, nullptr);
    AddPoints(sprite, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_TRUE(sprite.AddPolygon(Polygon(sprite, {0, 1, 2}), nullptr));
    nxEditorModel sector(nxEditorModel::kSector, nullptr);
    AddPoints(sector, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_TRUE(sector.AddPolygon(Polygon(sector, {0, 1, 2}), nullptr));
    // Both models must be writable before the damage; otherwise a refusal below would prove
    // nothing.
    ASSERT_TRUE(Writes(sprite));
    ASSERT_TRUE(Writes(sector));
    c.spoil(sprite, odd.get());
    c.spoil(sector, odd.get());
    // Some faults concern one kind of model, such as frames and actions, which a sector does not
    // write. It is enough that one of the two is refused.
    EXPECT_FALSE(Writes(sprite) && Writes(sector)) << c.what;
  }
}

// Fails once the given number of bytes has been taken.
class FullSink final : public nxModelSink {
 public:
  explicit FullSink(size_t room) : room(room) {}
  bool Write(const char* text, size_t length) override {
    // A piece that does not fit is refused whole, so the sink holds complete pieces and room is
    // what remains. Here text is the parameter, which hides the member, hence this-> below.
    if (length > room) return false;
    room -= length;
    this->text.append(text, length);
    return true;
  }
  size_t room;
  std::string text;
};

TEST(ModelWriterTest, AFailingSinkStopsTheWriter) {
  nxEditorModel sector(nxEditorModel::kSector, nullptr);
  AddPoints(sector, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(sector.AddPolygon(Polygon(sector, {0, 1, 2}), nullptr));
  const size_t whole = Text(sector).size();
  // The sizes make the failure happen at the first write, early, midway and at the very last
  // piece, so an ignored result anywhere along these points would show up as a true return.
  for (size_t room : {size_t(0), size_t(20), whole / 2, whole - 1}) {
    FullSink sink(room);
    EXPECT_FALSE(sector.Write(sink)) << room;
  }
  // Exactly enough room must succeed, which shows that the limit above was the reason for the
  // failures.
  FullSink enough(whole);
  EXPECT_TRUE(sector.Write(enough));
}

TEST(ModelWriterTest, TheThingsOfASectorComeBackInTheirOrder) {
  nxThingTemplate* const crate = new nxThingTemplate();  // deleted at the end of the test
  // Declared before the model, so it is destroyed after it: the things in the sector refer to this
  // template until the model has released them.
  std::unique_ptr<nxThingTemplate> owner(crate);
  nxNameObject::AddName(crate, "crate");
  crate->AddVertex(0, 0, 0);
  nxSector* const sector = new nxSector();
  auto place = [&](const char* name) {
    nxThing* const thing = new nxThing();
    nxNameObject::AddName(thing, name);
    thing->MergeTemplate(crate, nullptr, nullptr, nullptr);
    sector->AddThing(thing);
    return thing;
  };
  // A thing that is moved but not turned gets V alone. The second one has neither and no MOVE
  // part, and the third, which is turned, gets MATRIX as well.
  place("first")->Move(1, -1, 0.5f);
  place("second");
  nxThing* const third = place("third");
  third->SetTransformMatrix(nxMat3(0, 0, 1, 0, 1, 0, -1, 0, 0));
  third->Move(0, 0, 2);
  // This thing is absent from the expected text: leaving it out does not make the writer fail.
  nxThing* const loose = new nxThing();  // built polygon by polygon: no template to name
  nxNameObject::AddName(loose, "loose");
  sector->AddThing(loose);

  nxEditorModel model(nxEditorModel::kSector, nullptr);
  model.SetName("yard");
  ASSERT_TRUE(model.AddSector(std::unique_ptr<nxSector>(sector), nullptr));  // goes with the model
  EXPECT_EQ(
      "  Sector 'yard' (\n"
      "THING 'first' ( TEMPLATE (crate) MOVE (V (1,-1,0.5)))\n"
      "THING 'second' ( TEMPLATE (crate))\n"
      "THING 'third' ( TEMPLATE (crate) MOVE (MATRIX (0,0,1,0,1,0,-1,0,0) V (0,0,2)))\n"
      "    TEXLEN (4)\n"
      "  )\n\n",
      Text(model));
  // One sector was added, so index 1 points past it. The writer then leaves the things out and
  // still succeeds.
  model.sectorIndex = 1;  // no such entry: no things
  EXPECT_EQ("  Sector 'yard' (\n    TEXLEN (4)\n  )\n\n", Text(model));
}

TEST(ModelWriterTest, TexturesAreRecordedInPolygonOrder) {
  std::unique_ptr<nxTextureHandle> wall = Texture("Wall");
  // Differs from the first name in case alone. Both must be recorded, so names are compared with
  // case.
  std::unique_ptr<nxTextureHandle> lower = Texture("wall");
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  AddPoints(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  nxEditorPolygon* const a = Polygon(model, {0, 1, 2});
  a->texture = wall.get();
  nxEditorPolygon* const b = Polygon(model, {1, 3, 2});
  b->texture = lower.get();
  ASSERT_TRUE(model.AddPolygon(a, nullptr));
  ASSERT_TRUE(model.AddPolygon(b, nullptr));
  ASSERT_TRUE(model.AddPolygon(Polygon(model, {0, 3, 2}), nullptr));  // no texture
  nxTextureStatements list;
  model.CollectTextures(list);
  EXPECT_EQ((nxTextureStatements{"TEXTURE 'Wall' ()", "TEXTURE 'wall' ()"}), list);
  // The last polygon that has a texture decides this value; the untextured one after it does not
  // reset it to null.
  EXPECT_EQ(lower.get(), model.currentTexture);
}

}  // namespace
