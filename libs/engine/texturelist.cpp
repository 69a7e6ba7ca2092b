#include "engine/texturelist.h"

#include <cstring>

#include "engine/texture.h"
#include "util/nameobject.h"

static constexpr int kInitialCapacity = 10;
static constexpr int kGrowth = 8;

nxTextureList::nxTextureList()
    : textures(new nxTextureHandle*[kInitialCapacity]), count(0), capacity(kInitialCapacity) {}

nxTextureList::~nxTextureList() {
  for (int i = 0; i < count; i++) delete textures[i];
  delete[] textures;
}

void nxTextureList::Clear() {
  for (int i = 0; i < count; i++) delete textures[i];
  delete[] textures;
  textures = new nxTextureHandle*[kInitialCapacity];
  capacity = kInitialCapacity;
  count = 0;
}

int nxTextureList::FindIndex(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < count; i++) {
    const char* const own = nxNameObject::GetName(textures[i]);
    if (own && strcmp(own, name) == 0) return i;
  }
  return -1;
}

nxTextureHandle* nxTextureList::FindByName(const char* name) const {
  const int i = FindIndex(name);
  return i < 0 ? nullptr : textures[i];
}

void nxTextureList::AddTexture(nxTextureHandle* handle) {
  if (count == capacity) {
    nxTextureHandle** const grown = new nxTextureHandle*[capacity + kGrowth];
    for (int i = 0; i < count; i++) grown[i] = textures[i];
    delete[] textures;
    textures = grown;
    capacity += kGrowth;
  }
  textures[count++] = handle;
}

nxTextureHandle* nxTextureList::Detach(int i) {
  if (i < 0 || i >= count) return nullptr;
  nxTextureHandle* const handle = textures[i];
  for (int k = i + 1; k < count; k++) textures[k - 1] = textures[k];
  count--;
  return handle;
}

nxTextureHandle* nxTextureList::NewTexture(nxRGBImage* image) {
  nxTextureHandle* const handle = new nxTextureHandle(image);
  AddTexture(handle);
  return handle;
}
