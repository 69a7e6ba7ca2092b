// What the configuration file and the command line set for a walk before it starts: the walker's
// sizes and speeds (section "CD"), the world file to load and whether bots come on their own.
#ifndef NX_APPS_STROLLVIEW_SETTINGS_H
#define NX_APPS_STROLLVIEW_SETTINGS_H

#include <string>

class nxConfigFile;

class nxStrollviewSettings {
 public:
  // Longest world file name, in characters.
  static constexpr int kWorldNameMax = 99;

  // Reads the "CD" keys and the world file name of section "World"; missing keys keep the
  // defaults below.
  void Read(const nxConfigFile* config);

  // Takes the name of the world file to load. A name longer than kWorldNameMax is refused: the
  // previous name stays and WorldNameTooLong() tells it until a name that fits is given.
  void SetWorldName(const char* name);
  const char* WorldName() const { return worldName.c_str(); }
  bool WorldNameTooLong() const { return worldNameTooLong; }

  // Walking and strafing, turning: acceleration and braking per 100 ms tick, speed limits
  // in units (radians) per 25 ms step.
  float jumpSpeed = 0.08f;
  float walkAccelerate = 0.007f;
  float walkMaxSpeed = 0.1f;
  float walkBrake = 0.014f;
  float rotateAccelerate = 0.005f;
  float rotateMaxSpeed = 0.03f;
  float rotateBrake = 0.015f;
  float lookAccelerate = 0.028f;
  // The walker's two boxes, the eye at 0: the body from eyeOffset up by bodyHeight, the legs
  // from legsOffset up to eyeOffset.
  float bodyHeight = 1.4f;
  float bodyWidth = 0.5f;
  float bodyDepth = 0.5f;
  float eyeOffset = -0.7f;
  float legsWidth = 0.4f;
  float legsDepth = 0.4f;
  float legsOffset = -1.1f;

  // "-bots": a bot comes every 10 s, and exploding missiles may leave one.
  bool bots = false;

 private:
  std::string worldName = "world";
  bool worldNameTooLong = false;
};

#endif
