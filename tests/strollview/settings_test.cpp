// The walk's settings: the configuration's "CD" keys and world file name, and the limit on the
// world file name's length.
#include <gtest/gtest.h>

#include <string>

#include "apps/strollview/settings.h"
#include "util/cfgfile.h"

namespace {

TEST(StrollviewSettings, ConfigurationKeysReplaceTheDefaults) {
  const std::string text =
      "[World]\nWORLDFILE=maze.zip\n[CD]\nJUMPSPEED=0.2\nBODYHEIGHT=1.8\nLEGSOFFSET=-1.5\n";
  const nxConfigFile config(text.data(), text.size(), ';');
  nxStrollviewSettings settings;
  settings.Read(&config);
  EXPECT_STREQ("maze.zip", settings.WorldName());
  EXPECT_FLOAT_EQ(0.2f, settings.jumpSpeed);
  EXPECT_FLOAT_EQ(1.8f, settings.bodyHeight);
  EXPECT_FLOAT_EQ(-1.5f, settings.legsOffset);
  // Keys the file does not have keep their defaults.
  EXPECT_FLOAT_EQ(0.1f, settings.walkMaxSpeed);
  EXPECT_FLOAT_EQ(-0.7f, settings.eyeOffset);

  const nxConfigFile empty(';');
  nxStrollviewSettings defaults;
  defaults.Read(&empty);
  EXPECT_STREQ("world", defaults.WorldName());
  EXPECT_FLOAT_EQ(0.08f, defaults.jumpSpeed);
}

TEST(StrollviewSettings, AWorldNameLongerThanTheLimitIsRefused) {
  const std::string longest(nxStrollviewSettings::kWorldNameMax, 'w');
  nxStrollviewSettings settings;
  const struct {
    std::string name;
    std::string kept;
    bool tooLong;
  } kSteps[] = {
      {longest, longest, false},
      {longest + "x", longest, true},  // refused: the name before stays
      {"short.zip", "short.zip", false},
  };
  for (const auto& s : kSteps) {
    settings.SetWorldName(s.name.c_str());
    EXPECT_EQ(s.kept, settings.WorldName()) << s.name.size();
    EXPECT_EQ(s.tooLong, settings.WorldNameTooLong()) << s.name.size();
  }
}

}  // namespace
