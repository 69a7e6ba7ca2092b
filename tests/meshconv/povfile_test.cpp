/*
 * Loads an OBJ model, sets outputName to a .pov name, has DATA_WRITE write it and checks the scene
 * text. It covers how many triangles a quadrilateral gives, which texture each triangle names and
 * which corners the second triangle of the fan takes.
 */
#include <gtest/gtest.h>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;
using PovFileTest = nxtest::ScratchTest;

TEST_F(PovFileTest, PolygonsBecomeFansAndTexturesFollowTheFaceIndex) {
  std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  obj += "f 1 2 3 4\n";  // face 0: two triangles
  for (int f = 1; f < 10; f++) obj += "f 1 2 3\n";
  Loaded l = Load(scratch, "m.obj", obj);
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.pov";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.pov");
  // The quadrilateral gives 2 triangles and the other nine faces 1 each, so 11 in all, at five
  // lines apiece.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 36 + 5 * 11 + 1);
  std::vector<std::string> textures;
  // The searched text is ten characters long, so the name starts at at + 10 and runs to the next
  // space.
  for (size_t at = text.find("texture { "); at != std::string::npos;
       at = text.find("texture { ", at + 1))
    textures.push_back(text.substr(at + 10, text.find(' ', at + 10) - at - 10));
  // Both triangles of face 0 share its texture, hence eleven names for ten faces.
  const std::vector<std::string> expected = {"BlueText",  "BlueText", "RedText",   "BlueText",
                                             "GreenText", "BlueText", "GreenText", "BlueText",
                                             "RedText",   "BlueText", "GreenText"};
  EXPECT_EQ(textures, expected);
  // The second triangle of the quadrilateral uses slots 0, 2 and 3.
  const size_t second = text.find("smooth_triangle", text.find("smooth_triangle") + 1);
  const std::string fan =
      "smooth_triangle {\n<0.000000, 0.000000, 0.000000>, <0.000000, 0.000000, 1.000000>,\n"
      "<1.000000, 1.000000, 0.000000>, <0.000000, 0.000000, 1.000000>,\n<0.000000, 1.000000";
  EXPECT_EQ(text.compare(second, fan.size(), fan), 0) << text.substr(second, 200);
}

}  // namespace
