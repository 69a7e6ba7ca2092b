// Camera coordinate files: saved and loaded back on the same world; malformed, non-finite and
// unknown-sector files are refused with the camera left as it was.
#include "demokit/camerafile.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demokit_helpers.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "testkit/scratch.h"
#include "util/nameobject.h"

namespace {

// Round-trips a camera's position, rotation, sector and mirror flag through a text file, and
// checks what is reported when that fails. SetUp names two sectors and prepares two cameras: one
// with distinctive values to be saved, the other with a known start to be loaded into. A refused
// load must leave that second camera at its start, which ExpectUnchanged knows by value. Messages
// collect in the system bound to the world, so Forget separates steps whose messages are compared
// whole.
class CameraFileTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    world.Bind(&system);
    hall = world.NewSector();
    nxNameObject::AddName(hall, "hall");
    cellar = world.NewSector();
    nxNameObject::AddName(cellar, "cellar");
    // A camera that stands and looks somewhere particular.
    camera.SetSector(cellar);
    // These three coordinates are exact in binary and fit the seven digits the file keeps, so the
    // saved text can be compared literally.
    camera.SetOrigin(nxVec3(1.5f, -2.25f, 1000.125f));
    camera.RotateThis(nxVec3(0, 1, 0), 0.6f);
    camera.RotateThis(nxVec3(1, 0, 0), -0.3f);
    camera.SetMirrored(true);
    // Where a loading camera starts, to see that a refused file leaves it there.
    other.SetSector(hall);
    other.SetOrigin(nxVec3(7, 8, 9));
  }

  // Repeats the values SetUp gives the loading camera; change them in both places. The rotation is
  // compared with a default matrix because SetUp never turns that camera.
  void ExpectUnchanged(const nxCamera& c) {
    EXPECT_EQ(hall, c.GetSector());
    EXPECT_EQ(nxVec3(7, 8, 9), c.GetOrigin());
    EXPECT_EQ(nxMat3(), c.GetO2T());
    EXPECT_FALSE(c.IsMirrored());
  }

  // Members are destroyed in reverse order, so the cameras go first, then the world, and the
  // system it is bound to last.
  nxFileSystem system;
  nxWorld world;
  nxSector* hall = nullptr;
  nxSector* cellar = nullptr;
  nxCamera camera, other;
};

TEST_F(CameraFileTest, SavedCameraLoadsBack) {
  ASSERT_TRUE(SaveCamera(&camera, "coord"));
  const std::string text = scratch.Read("coord");
  char expected[256];
  // 1.5 prints as 1.500000e+00, exactly the 12 characters of the width; -2.25 takes 13 with its
  // sign, so no padding appears.
  std::snprintf(expected, sizeof(expected), "%12e %12e %12e\n", 1.5, -2.25, 1000.125);
  EXPECT_EQ(0u, text.find(expected)) << text;
  // The leading newline pins the sector name to the start of its own line, with the mirror flag on
  // the next.
  EXPECT_NE(std::string::npos, text.find("\ncellar\n1\n")) << text;

  ASSERT_TRUE(LoadCamera(&other, &world, "coord"));
  EXPECT_EQ(cellar, other.GetSector());
  EXPECT_TRUE(other.IsMirrored());
  const nxVec3 p = other.GetOrigin();
  EXPECT_NEAR(1.5f, p.x, 1e-5);
  EXPECT_NEAR(-2.25f, p.y, 1e-5);
  // Floats near 1000 lie about 6e-5 apart, so the 1e-5 used for the other two would allow no
  // rounding at all here.
  EXPECT_NEAR(1000.125f, p.z, 1e-3);
  const nxMat3 a = camera.GetO2T(), b = other.GetO2T();
  const float da[] = {a.m11, a.m12, a.m13, a.m21, a.m22, a.m23, a.m31, a.m32, a.m33};
  const float db[] = {b.m11, b.m12, b.m13, b.m21, b.m22, b.m23, b.m31, b.m32, b.m33};
  for (int i = 0; i < 9; i++) EXPECT_NEAR(da[i], db[i], 1e-6) << i;
  // Exact equality: a load has to set both directions of the rotation together, one as the
  // transpose of the other.
  EXPECT_EQ(other.GetO2T().GetTranspose(), other.GetT2O());
  EXPECT_EQ("", system.Text());
}

TEST_F(CameraFileTest, MalformedFilesAreRefused) {
  // An identity rotation, valid in itself, so that a case using it is refused for its other
  // contents.
  const std::string rows = "1 0 0\n0 1 0\n0 0 1\n";
  // The overflow case uses 1e39, beyond the largest float of about 3.4e38. The attic case carries
  // a mirror flag of 1, which would show in the camera if it were applied before the sector was
  // found.
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "Coordinate file 'coord' is malformed!\n"},
      {"short position", "1 2\n", "Coordinate file 'coord' is malformed!\n"},
      {"no sector", "1 2 3\n" + rows, "Coordinate file 'coord' is malformed!\n"},
      {"a word for a number", "1 2 x\n" + rows + "hall\n0\n",
       "Coordinate file 'coord' is malformed!\n"},
      {"NaN", "1 nan 3\n" + rows + "hall\n0\n", "Coordinate file 'coord' is malformed!\n"},
      {"infinity", "1 2 3\n1 0 0\n0 inf 0\n0 0 1\nhall\n0\n",
       "Coordinate file 'coord' is malformed!\n"},
      {"overflow", "1 2 1e39\n" + rows + "hall\n0\n", "Coordinate file 'coord' is malformed!\n"},
      {"unknown sector", "1 2 3\n" + rows + "attic\n1\n",
       "Sector in coordinate file does not exist in this world!\n"},
      {"name longer than any sector's", "1 2 3\n" + rows + std::string(30, 'h') + "\n0\n",
       "Sector in coordinate file does not exist in this world!\n"},
      {"very long name", "1 2 3\n" + rows + std::string(5000, 'h') + "\n0\n",
       "Sector in coordinate file does not exist in this world!\n"},
  };
  for (const auto& c : cases) {
    scratch.Write("coord", c.text);
    // Without this the messages of earlier cases would still be there, and the comparison with a
    // single message would fail.
    system.Forget();
    const nxCameraFileResult loaded = LoadCamera(&other, &world, "coord");
    EXPECT_FALSE(loaded) << c.what;
    // The reason comes back with the result, and the program has shown it too.
    EXPECT_EQ(c.message, loaded.message) << c.what;
    EXPECT_EQ(c.message, system.TextOfType(kMsgFatalError)) << c.what;
    ExpectUnchanged(other);
  }

  system.Forget();
  EXPECT_EQ("Could not open coordinate file 'elsewhere': No such file or directory!\n",
            LoadCamera(&other, &world, "elsewhere").message);
  EXPECT_EQ("Could not open coordinate file 'elsewhere': No such file or directory!\n",
            system.TextOfType(kMsgFatalError));
  ExpectUnchanged(other);
}

TEST_F(CameraFileTest, MissingFlagReadsAsNotMirrored) {
  scratch.Write("coord", "1 2 3\n1 0 0\n0 1 0\n0 0 1\ncellar\n");
  // Set beforehand so that the missing flag has to clear it; a load that merely skipped the flag
  // would leave true.
  other.SetMirrored(true);
  ASSERT_TRUE(LoadCamera(&other, &world, "coord"));
  EXPECT_FALSE(other.IsMirrored());
  EXPECT_EQ(cellar, other.GetSector());
  EXPECT_EQ(nxVec3(1, 2, 3), other.GetOrigin());
}

TEST_F(CameraFileTest, SaveReplacesTheFileWholeOrNotAtAll) {
  scratch.Write("coord", "old contents\n");
  // Never given a sector, so there is no name to write and the save must fail before it touches
  // the old file.
  nxCamera lost;
  EXPECT_EQ("Camera has no named sector to save in 'coord'!\n", SaveCamera(&lost, "coord").message);
  EXPECT_EQ("Camera has no named sector to save in 'coord'!\n", system.TextOfType(kMsgFatalError));
  EXPECT_EQ("old contents\n", scratch.Read("coord"));

  // Where the file cannot be made or replaced: nothing is left behind, a directory in the way
  // stays as it was.
  system.Forget();
  EXPECT_EQ("Could not write coordinate file 'missing/coord': No such file or directory!\n",
            SaveCamera(&camera, "missing/coord").message);
  EXPECT_EQ("Could not write coordinate file 'missing/coord': No such file or directory!\n",
            system.TextOfType(kMsgFatalError));
  // Relative names work here because the test runs inside the scratch directory, which is also
  // what the listing below reads.
  ASSERT_EQ(0, mkdir("taken", 0755));
  scratch.Write("taken/inside", "kept");
  EXPECT_FALSE(SaveCamera(&camera, "taken"));
  EXPECT_EQ("kept", scratch.Read("taken/inside"));
  DIR* const dir = opendir(".");
  ASSERT_NE(nullptr, dir);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  // readdir promises no order. Once sorted, the exact list also exposes a temporary file left by
  // either failed save.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", "coord", "taken"}), names);

  ASSERT_TRUE(SaveCamera(&camera, "coord"));
  EXPECT_NE(std::string::npos, scratch.Read("coord").find("cellar"));
}

}  // namespace
