// The walk's settings from the configuration file.
#include "apps/strollview/settings.h"

#include <cstring>

#include "util/cfgfile.h"

// Fills a settings object from the sections "World" and "CD", walking a table that pairs each "CD"
// key with a member pointer and a default. A missing key writes the table's default over the
// field, so these numbers have to agree with the initializers in the header. The world name goes
// through SetWorldName, which applies the length limit.
void nxStrollviewSettings::Read(const nxConfigFile* config) {
  SetWorldName(config->GetStr("World", "WORLDFILE", "world"));
  static const struct {
    const char* key;
    float nxStrollviewSettings::*field;
    float value;
  } kCD[] = {{"JUMPSPEED", &nxStrollviewSettings::jumpSpeed, 0.08f},
             {"WALKACCELERATE", &nxStrollviewSettings::walkAccelerate, 0.007f},
             {"WALKMAXSPEED", &nxStrollviewSettings::walkMaxSpeed, 0.1f},
             {"WALKBRAKE", &nxStrollviewSettings::walkBrake, 0.014f},
             {"ROTATEACCELERATE", &nxStrollviewSettings::rotateAccelerate, 0.005f},
             {"ROTATEMAXSPEED", &nxStrollviewSettings::rotateMaxSpeed, 0.03f},
             {"ROTATEBRAKE", &nxStrollviewSettings::rotateBrake, 0.015f},
             {"LOOKACCELERATE", &nxStrollviewSettings::lookAccelerate, 0.028f},
             {"BODYHEIGHT", &nxStrollviewSettings::bodyHeight, 1.4f},
             {"BODYWIDTH", &nxStrollviewSettings::bodyWidth, 0.5f},
             {"BODYDEPTH", &nxStrollviewSettings::bodyDepth, 0.5f},
             {"EYEOFFSET", &nxStrollviewSettings::eyeOffset, -0.7f},
             {"LEGSWIDTH", &nxStrollviewSettings::legsWidth, 0.4f},
             {"LEGSDEPTH", &nxStrollviewSettings::legsDepth, 0.4f},
             {"LEGSOFFSET", &nxStrollviewSettings::legsOffset, -1.1f}};
  for (const auto& cd : kCD) this->*cd.field = config->GetFloat("CD", cd.key, cd.value);
}

// The flag is set afresh on each call, so a fitting name clears an earlier refusal: 99 characters
// are taken, 100 leave worldName as it was.
void nxStrollviewSettings::SetWorldName(const char* name) {
  worldNameTooLong = std::strlen(name) > size_t(kWorldNameMax);
  if (!worldNameTooLong) worldName = name;
}
