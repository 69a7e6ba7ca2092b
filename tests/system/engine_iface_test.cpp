// Ids of the engine-object interfaces that drivers look up.
#include <gtest/gtest.h>

#include "system/iface/cameraiface.h"
#include "system/iface/drawrecords.h"
#include "system/iface/lightmapiface.h"
#include "system/iface/polygoniface.h"
#include "system/iface/polytextureiface.h"

namespace {

// Formats each id with nxGUIDToText and compares the result as text, so a changed byte in an id,
// or a change in letter case or grouping, shows up here.
TEST(EngineInterfaceIds, MatchTheirTextForms) {
  const struct {
    const nxIID& id;
    const char* text;
  } cases[] = {
      {IID_nxPolygonInterface, "99b1970a-6156-11d2-9c9a-10b74ec10203"},
      {IID_nxPolygonSetInterface, "99b1970b-6156-11d2-9c9a-10b74ec10203"},
      {IID_nxCameraInterface, "99b1970d-6156-11d2-9c9a-10b74ec10203"},
      {IID_nxPolygonTextureInterface, "99b19715-6156-11d2-9c9a-10b74ec10203"},
      {IID_nxLightmapInterface, "46197002-53f9-11d2-9c9a-00ea4ec10070"},
  };
  for (const auto& c : cases) {
    // One char more than the text length leaves room for the terminating zero that EXPECT_STREQ
    // needs.
    char text[kGuidTextLength + 1];
    // ASSERT, because text is uninitialised if the conversion fails.
    ASSERT_TRUE(nxGUIDToText(c.id, text, sizeof(text)));
    EXPECT_STREQ(c.text, text);
  }
}

}  // namespace
