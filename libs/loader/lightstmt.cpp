// LIGHT in sectors and rooms.
#include <cstring>

#include "engine/light.h"
#include "loader/loadcontext.h"
#include "loader/stmtreader.h"
#include "loader/thingstmt.h"
#include "loader/worldfile.h"

namespace {

// Builds a light from either of two notations and hands it to the caller. Data with a colon is
// read as one fixed list of eight numbers, other data as keyword statements that replace the
// defaults one by one. Bad data is reported through the load, yet a light is still made and
// counted.
enum { kCenter = 1, kRadius = 2, kDynamic = 3, kColor = 4, kHalo = 5 };
const nxTokenEntry kLightTable[] = {{kCenter, "CENTER"}, {kRadius, "RADIUS"}, {kDynamic, "DYNAMIC"},
                                    {kColor, "COLOR"},   {kHalo, "HALO"},     {0, nullptr}};

}  // namespace

nxStatLight* ParseLightStatement(nxLoadContext& load, char* data) {
  nxVec3 center(0, 0, 0);
  float radius = 1.0f;
  nxVec3 color(1, 1, 1);
  bool dynamic = false;
  bool halo = false;
  if (strchr(data, ':')) {
    int32_t flag = 0;
    // The order is center, radius, color, dynamic: "0,2,0:5,1,1,1,0" is a white light of radius 5
    // at (0,2,0) that is not dynamic. This notation cannot ask for a halo.
    if (load.CheckScan(ScanParams(data, "%f,%f,%f:%f,%f,%f,%f,%d", &center.x, &center.y, &center.z,
                                  &radius, &color.x, &color.y, &color.z, &flag),
                       8, "LIGHT", data))
      dynamic = flag != 0;
  } else {
    nxStatementReader reader(load, data, kLightTable,
                             "Token '%s' not found while parsing a light!\n");
    nxStatement s;
    while (reader.Next(s)) {
      const char* const keyword = LoaderKeyword(kLightTable, s.id);
      // DYNAMIC and HALO are complete by their name alone; the others are skipped without data and
      // leave their value as it was.
      if (s.id != kDynamic && s.id != kHalo && !load.NeedData(s)) continue;
      switch (s.id) {
      case kCenter:
        load.CheckScan(ScanParams(s.data, "%f,%f,%f", &center.x, &center.y, &center.z), 3, keyword,
                       s.data);
        break;
      case kRadius: load.CheckScan(ScanParams(s.data, "%f", &radius), 1, keyword, s.data); break;
      case kColor:
        load.CheckScan(ScanParams(s.data, "%f,%f,%f", &color.x, &color.y, &color.z), 3, keyword,
                       s.data);
        break;
      case kDynamic: dynamic = true; break;
      case kHalo: halo = true; break;
      }
    }
  }
  nxStatLight* const light =
      new nxStatLight(center.x, center.y, center.z, radius, color.x, color.y, color.z, dynamic);
  if (halo) light->SetFlags(kLightHalo, kLightHalo);
  load.counters.lights++;
  return light;
}
