/*
 * Exercises the option interface that a world configuration places over a plain settings
 * structure. Options are set by id through the interface and checked in the structure, or read
 * back through the interface, so both sides must agree. Rejected ids and values must leave the
 * structure untouched. The structure is declared first in each test because the configuration
 * works on it through a pointer.
 */
#include "engine/worldcfg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/engineoptions.h"
#include "engine_helpers.h"

namespace {

TEST(WorldConfigTest, DescribesTheSevenOptionsInOrder) {
  nxEngineOptions settings;
  nxWorldConfig config(&settings);
  nxDriverOptions* const options = config.GetOptionInterface();
  int count = 0;
  ASSERT_EQ(kOk, options->GetNumberOptions(&count));
  // The loop below indexes its table up to 7, so a different count stops the test here.
  ASSERT_EQ(7, count);
  // A row's position is its option id. Type 0 travels in the value's i member, types 1 and 2 in b
  // and type 3 in f, as the next test shows.
  const struct {
    const char* name;
    const char* description;
    int type;
  } expected[] = {
      {"fov", "Field of Vision", 0},
      {"rad", "Pseudo-radiosity system", 1},
      {"accthg", "Accurate shadows for things", 1},
      {"cosfact", "Cosinus factor for lighting", 3},
      {"reflect", "Max number of reflections for radiosity", 0},
      {"recalc", "Force recalculation of lightmaps", 2},
      {"inhrecalc", "Inhibit automatic recalculation of lightmaps", 2},
  };
  for (int id = 0; id < 7; id++) {
    nxOptionDescription d{};
    ASSERT_EQ(kOk, options->GetOptionDescription(id, &d)) << id;
    EXPECT_EQ(id, d.id);
    EXPECT_STREQ(expected[id].name, d.name);
    EXPECT_STREQ(expected[id].description, d.description);
    EXPECT_EQ(expected[id].type, d.type);
  }
}

TEST(WorldConfigTest, EachOptionWritesAndReadsItsSetting) {
  nxEngineOptions settings;
  nxWorldConfig config(&settings);
  nxDriverOptions* const o = config.GetOptionInterface();

  // The value's own type stays 0 throughout, even for flags and the factor, so SetOption has to
  // choose the member by the option id.
  nxOptionValue v{};
  v.i = 300;
  ASSERT_EQ(kOk, o->SetOption(0, &v));
  EXPECT_EQ(300, settings.FieldOfView);
  // Setting the field of view also renews its reciprocal, which the caller never sets separately.
  EXPECT_FLOAT_EQ(1.0f / 300, settings.InvFieldOfView);

  v.b = true;
  ASSERT_EQ(kOk, o->SetOption(1, &v));
  EXPECT_TRUE(settings.RadiosityOn);
  v.b = false;
  ASSERT_EQ(kOk, o->SetOption(2, &v));
  EXPECT_FALSE(settings.AccurateThings);
  v.f = 0.5f;
  ASSERT_EQ(kOk, o->SetOption(3, &v));
  EXPECT_FLOAT_EQ(0.5f, settings.CosinusFactor);
  v.i = 3;
  ASSERT_EQ(kOk, o->SetOption(4, &v));
  EXPECT_EQ(3, settings.ReflectLimit);
  v.b = true;
  ASSERT_EQ(kOk, o->SetOption(5, &v));
  EXPECT_TRUE(settings.ForceRecalc);
  ASSERT_EQ(kOk, o->SetOption(6, &v));
  EXPECT_TRUE(settings.InhibitRecalc);

  // Reading back gives the table's type with the current value.
  nxOptionValue r{};
  ASSERT_EQ(kOk, o->GetOption(0, &r));
  EXPECT_EQ(0, r.type);
  EXPECT_EQ(300, r.i);
  ASSERT_EQ(kOk, o->GetOption(1, &r));
  EXPECT_EQ(1, r.type);
  EXPECT_TRUE(r.b);
  ASSERT_EQ(kOk, o->GetOption(3, &r));
  EXPECT_EQ(3, r.type);
  EXPECT_FLOAT_EQ(0.5f, r.f);
  ASSERT_EQ(kOk, o->GetOption(6, &r));
  EXPECT_EQ(2, r.type);
  EXPECT_TRUE(r.b);
}

TEST(WorldConfigTest, UnknownIdsAndUnusableValuesFailAndChangeNothing) {
  nxEngineOptions settings;
  nxWorldConfig config(&settings);
  nxDriverOptions* const o = config.GetOptionInterface();
  // Known values are set in both fields so that a refused call which changed only one of them
  // would be noticed.
  settings.FieldOfView = 480;
  settings.InvFieldOfView = 1.0f / 480;
  nxOptionValue v{};
  v.i = 1;
  // Seven is the first id past the end of the table, and -1 checks the lower bound.
  for (const int id : {7, 8, 100, -1}) {
    EXPECT_EQ(kEFail, o->SetOption(id, &v)) << id;
    EXPECT_EQ(kEFail, o->GetOption(id, &v)) << id;
    nxOptionDescription d{};
    EXPECT_EQ(kEFail, o->GetOptionDescription(id, &d)) << id;
  }
  // The projection divides by the field of view; the console takes up to 2000.
  for (const int fov : {0, -5, 2001, 2147483647}) {
    v.i = fov;
    EXPECT_EQ(kEFail, o->SetOption(0, &v)) << fov;
  }
  // The cosinus factor is added to a cosine, from -1 to 1; reflections are counted from 0 to 8.
  for (const float factor : {-1.5f, 1.01f, 1e30f, std::nanf("")}) {
    v.f = factor;
    EXPECT_EQ(kEFail, o->SetOption(3, &v)) << factor;
  }
  for (const int visits : {-1, -5, 9}) {
    v.i = visits;
    EXPECT_EQ(kEFail, o->SetOption(4, &v)) << visits;
  }
  EXPECT_EQ(480, settings.FieldOfView);
  EXPECT_FLOAT_EQ(1.0f / 480, settings.InvFieldOfView);
  EXPECT_EQ(1, settings.ReflectLimit);
  EXPECT_FLOAT_EQ(0.0f, settings.CosinusFactor);
  // The limits themselves are allowed: 2000 for the field of view, 0 for the reflections and -1
  // for the factor.
  v.i = 2000;
  EXPECT_EQ(kOk, o->SetOption(0, &v));
  v.i = 0;
  EXPECT_EQ(kOk, o->SetOption(4, &v));
  v.f = -1;
  EXPECT_EQ(kOk, o->SetOption(3, &v));
}

TEST(WorldConfigTest, QueryAndReferencesGoThroughTheObject) {
  nxEngineOptions settings;
  nxWorldConfig config(&settings);
  nxDriverOptions* const o = config.GetOptionInterface();
  void* out = nullptr;
  ASSERT_EQ(kOk, o->QueryInterface(IID_nxWorldOptions, &out));
  EXPECT_EQ(static_cast<void*>(o), out);
  // The count starts at 0, and each successful query adds one, whether it is made through the
  // interface or the object.
  EXPECT_EQ(1, config.GetRefCount());
  ASSERT_EQ(kOk, config.QueryInterface(IID_nxBase, &out));
  EXPECT_EQ(static_cast<void*>(o), out);
  EXPECT_EQ(2, config.GetRefCount());
  // This id is refused although the pointer has that very type. The output is set to null and no
  // reference is added, so the next Release goes from 2 to 1.
  EXPECT_EQ(kENointerface, o->QueryInterface(IID_nxDriverOptions, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1u, o->Release());
  EXPECT_EQ(0u, o->Release());
  // Release at zero does not delete: the world owns the object.
  EXPECT_EQ(1u, o->AddRef());
}

}  // namespace
