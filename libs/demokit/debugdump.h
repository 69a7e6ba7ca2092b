// Engine objects written as readable text into the debug file: cameras, sectors with their
// vertices and polygons, things, sprites and their templates, polygons with their planes and
// textures, 2D polygons, clippers, frustums, BSP trees and pools. Nothing is changed by a dump.
#ifndef NX_DEMOKIT_DEBUGDUMP_H
#define NX_DEMOKIT_DEBUGDUMP_H

class nxBox2D;
class nxCamera;
class nxFrustrum;
class nxLightPatchPool;
class nxMat3;
class nxPlane3;
class nxPolygon2D;
class nxPolygon2DPool;
class nxPolygon3D;
class nxPolygonBspNode;
class nxPolygonBspTree;
class nxPolygonSet;
class nxPolygonTexture;
class nxPolyPlane;
class nxSector;
class nxSprite3D;
class nxSpriteTemplate;
class nxVec2;
class nxVec3;
class nxWorld;
class PolygonClipper;

class nxDebugDump {
 public:
  static void DumpVector3(const nxVec3& v, const char* label);
  static void DumpVector2(const nxVec2& v, const char* label);
  static void DumpMatrix3(const nxMat3& m, const char* label);
  // No line end.
  static void DumpBox2D(const nxBox2D& box);
  static void DumpPlane(const nxPlane3& plane);

  static void DumpCamera(const nxCamera* camera);
  // Every sector with its contents, from the last sector to the first.
  static void DumpWorld(nxWorld* world);
  // The sector, its sprites, then its things.
  static void DumpSectorContents(nxSector* sector);
  // A sector or a thing: its vertices and polygons.
  static void DumpSector(nxPolygonSet* set);
  static void DumpPolygon(nxPolygon3D* polygon);
  // The sprite's template, orientation and position.
  static void DumpSprite(nxSprite3D* sprite);
  static void DumpSpriteTemplate(nxSpriteTemplate* tmpl);
  static void DumpPolyPlane(nxPolyPlane* plane);
  static void DumpLightmap(const nxPolygonTexture* texture, const char* label);
  static void DumpPolygon2D(const nxPolygon2D* polygon, const char* label);
  static void DumpPolygonClipper(PolygonClipper* clipper, const char* label);
  // frustum may be null.
  static void DumpFrustum(const nxFrustrum* frustum, const char* label);
  static void DumpBspNode(const nxPolygonBspTree* tree);
  // A subtree, each line led by the prefix; its children get two blanks more.
  static void DumpBspSubtree(const nxPolygonBspNode* node, const char* prefix);
  // The polygons in use and the free ones: how many, and the largest and the total capacity of
  // their vertex arrays.
  static void DumpPool(const nxPolygon2DPool& pool, const char* label);
  static void DumpLightPatchPool(const nxLightPatchPool& pool, const char* label);
};

#endif
