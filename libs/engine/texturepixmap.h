// Pixmaps: rectangles of images that draw themselves through the 2D driver (skin bitmaps).
#ifndef NX_ENGINE_TEXTUREPIXMAP_H
#define NX_ENGINE_TEXTUREPIXMAP_H

class nxDriver2D;
class nxTextureHandle;

class nxPixmap {
 public:
  virtual ~nxPixmap() = default;
  // Draws the pixmap scaled into the screen rectangle.
  virtual void Draw(nxDriver2D* g2d, int x, int y, int width, int height) = 0;
};

// A rectangle of a registered texture.
class nxTexturePixmap : public nxPixmap {
 public:
  nxTexturePixmap(nxTextureHandle* texture, int x, int y, int width, int height);

  void Draw(nxDriver2D* g2d, int x, int y, int width, int height) override;
  // Draws unscaled, at the size of the source rectangle.
  void DrawAt(nxDriver2D* g2d, int x, int y) { Draw(g2d, x, y, width, height); }

  void SetRectangle(int x, int y, int width, int height);
  nxTextureHandle* GetTexture() const { return texture; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  bool IsValid() const { return texture != nullptr; }

 private:
  nxTextureHandle* texture;  // not owned
  int srcX, srcY, width, height;
};

#endif
