// The reference the software driver is measured against: Mesa's llvmpipe rasterizer drawing
// the same polygons off-screen (EGL without a window, OpenGL ES 2) on the calling thread alone.
// EGL is loaded when asked for, so the benchmarks build and run without it; Open says why when
// there is none.
//
// Frames map as the software driver's do: a camera-space point (x, y, z) lands on the screen
// point (fov x / z + w / 2, fov y / z + h / 2), y upward, and the pixel of column c and frame
// row r (counted from the top) has its centre on the screen point (c, h - 1 - r).
#ifndef NX_BENCH_GL_REFERENCE_H
#define NX_BENCH_GL_REFERENCE_H

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace glref {

// clang-format off
#define NX_GL_FUNCTIONS(X) \
  X(ActiveTexture) X(AttachShader) X(BindBuffer) X(BindFramebuffer) X(BindRenderbuffer) \
  X(BindTexture) X(BufferData) X(Clear) X(ClearColor) X(CompileShader) X(CreateProgram) \
  X(CreateShader) X(CullFace) X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram) \
  X(DeleteRenderbuffers) X(DeleteShader) X(DeleteTextures) X(DepthFunc) X(Disable) \
  X(DrawArrays) X(DrawElements) X(Enable) X(EnableVertexAttribArray) X(Finish) \
  X(FramebufferRenderbuffer) X(FrontFace) X(GenBuffers) X(GenFramebuffers) \
  X(GenRenderbuffers) X(GenTextures) X(GetAttribLocation) X(GetProgramInfoLog) \
  X(GetProgramiv) X(GetShaderInfoLog) X(GetShaderiv) X(GetString) X(GetUniformLocation) \
  X(LinkProgram) X(PixelStorei) X(ReadPixels) X(RenderbufferStorage) X(ShaderSource) \
  X(TexImage2D) X(TexParameteri) X(Uniform1i) X(Uniform3f) X(Uniform4f) X(UseProgram) \
  X(VertexAttribPointer) X(Viewport)
// clang-format on

struct Api {
#define NX_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
  NX_GL_FUNCTIONS(NX_GL_MEMBER)
#undef NX_GL_MEMBER
};

// One vertex as the shaders take it: camera-space position, texture coordinates (in whole
// textures), a second pair (the lightmap's) and a colour.
struct Vertex {
  float x, y, z;
  float u, v;
  float s, t;
  float r, g, b;
};

class Reference {
 public:
  Reference() = default;
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;
  ~Reference() { Close(); }

  // An off-screen frame of w x h with depth; false with the reason in Error().
  bool Open(const int w, const int h, const float fov) {
    frameWidth = w;
    frameHeight = h;
    fieldOfView = fov;
    // llvmpipe, rendering in the thread that draws.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    eglLibrary = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!eglLibrary) return Fail("no libEGL.so.1");
    const auto getProc =
        reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(eglLibrary, "eglGetProcAddress"));
    if (!getProc) return Fail("libEGL.so.1 has no eglGetProcAddress");
#define NX_EGL(name) reinterpret_cast<decltype(&::name)>(getProc(#name))
    getDisplayFn =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
    initializeFn = NX_EGL(eglInitialize);
    bindApiFn = NX_EGL(eglBindAPI);
    chooseConfigFn = NX_EGL(eglChooseConfig);
    createContextFn = NX_EGL(eglCreateContext);
    makeCurrentFn = NX_EGL(eglMakeCurrent);
    destroyContextFn = NX_EGL(eglDestroyContext);
    terminateFn = NX_EGL(eglTerminate);
#undef NX_EGL
    if (!getDisplayFn || !initializeFn || !bindApiFn || !chooseConfigFn || !createContextFn ||
        !makeCurrentFn || !destroyContextFn || !terminateFn)
      return Fail("EGL lacks the surfaceless platform");
    display = getDisplayFn(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !initializeFn(display, &major, &minor))
      return Fail("no EGL display without a window");
    bindApiFn(EGL_OPENGL_ES_API);
    const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    chooseConfigFn(display, want, &config, 1, &count);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = createContextFn(display, count ? config : nullptr, EGL_NO_CONTEXT, version);
    if (context == EGL_NO_CONTEXT) return Fail("no OpenGL ES 2 context");
    if (!makeCurrentFn(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
      return Fail("the context cannot be made current");
#define NX_GL_LOAD(name) gl.name = reinterpret_cast<decltype(gl.name)>(getProc("gl" #name));
    NX_GL_FUNCTIONS(NX_GL_LOAD)
#undef NX_GL_LOAD
#define NX_GL_CHECK(name) \
  if (!gl.name) return Fail("no gl" #name);
    NX_GL_FUNCTIONS(NX_GL_CHECK)
#undef NX_GL_CHECK
    const char* const renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    rendererName = renderer ? renderer : "";
    if (rendererName.find("llvmpipe") == std::string::npos)
      return Fail("the renderer is " + rendererName + ", not llvmpipe");

    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.GenRenderbuffers(2, renderbuffers);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    // RGBA8 where the implementation has it (Mesa does, through OES_rgb8_rgba8).
    gl.RenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8_OES */, w, h);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               renderbuffers[0]);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, 0x81A6 /* GL_DEPTH_COMPONENT24_OES */, w, h);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                               renderbuffers[1]);
    gl.Viewport(0, 0, w, h);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    return true;
  }

  const std::string& Error() const { return error; }
  const std::string& Renderer() const { return rendererName; }

  // A program of the one vertex shader and the fragment shader given (GLSL ES 1.00, with the
  // varyings uv, st and colour and the samplers texture0 and texture1); 0 on failure.
  GLuint Program(const char* fragment) {
    static const char* const vertex =
        "attribute vec3 position; attribute vec2 texel; attribute vec2 second;\n"
        "attribute vec3 tint;\n"
        "uniform vec3 offset;  // added to the position\n"
        "uniform vec4 project; // fov / (w/2), fov / (h/2), (w/2 + 0.5) / (w/2), (h/2 + 0.5) / "
        "(h/2)\n"
        "varying vec2 uv; varying vec2 st; varying vec3 colour;\n"
        "void main() {\n"
        "  vec3 p = position + offset;\n"
        "  gl_Position = vec4(p.x * project.x + p.z * (project.z - 1.0),\n"
        "                     p.y * project.y + p.z * (project.w - 1.0),\n"
        "                     p.z * 1.00002 - 0.0200002, p.z);\n"
        "  uv = texel; st = second; colour = tint;\n"
        "}\n";
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) return 0;
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[1024] = "";
      gl.GetProgramInfoLog(program, sizeof(log), nullptr, log);
      error = std::string("link: ") + log;
      gl.DeleteProgram(program);
      return 0;
    }
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "texture0"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "texture1"), 1);
    gl.Uniform4f(gl.GetUniformLocation(program, "project"), fieldOfView / (frameWidth / 2),
                 fieldOfView / (frameHeight / 2), (frameWidth / 2 + 0.5f) / (frameWidth / 2),
                 (frameHeight / 2 + 0.5f) / (frameHeight / 2));
    gl.Uniform3f(gl.GetUniformLocation(program, "offset"), 0, 0, 0);
    programs.push_back(program);
    return program;
  }

  // A texture of 0x00RRGGBB texels, repeated (sides of powers of two), sampled nearest or
  // bilinear, bound to unit.
  GLuint Texture(const int w, const int h, const std::vector<uint32_t>& rgb, const bool linear,
                 const int unit) {
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    for (size_t i = 0; i < rgb.size() && i < size_t(w) * h; ++i) {
      bytes[i * 4] = uint8_t(rgb[i] >> 16);
      bytes[i * 4 + 1] = uint8_t(rgb[i] >> 8);
      bytes[i * 4 + 2] = uint8_t(rgb[i]);
      bytes[i * 4 + 3] = 255;
    }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const bool pot = (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, pot ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, pot ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    textures.push_back(texture);
    return texture;
  }

  // A vertex buffer, bound to the program's attributes.
  GLuint Vertices(const std::vector<Vertex>& vertices) {
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                  GL_STATIC_DRAW);
    buffers.push_back(buffer);
    return buffer;
  }
  void Bind(const GLuint program, const GLuint buffer) {
    gl.UseProgram(program);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    const struct {
      const char* name;
      int size;
      size_t offset;
    } attributes[] = {{"position", 3, offsetof(Vertex, x)},
                      {"texel", 2, offsetof(Vertex, u)},
                      {"second", 2, offsetof(Vertex, s)},
                      {"tint", 3, offsetof(Vertex, r)}};
    for (const auto& a : attributes) {
      const GLint at = gl.GetAttribLocation(program, a.name);
      if (at < 0) continue;
      gl.EnableVertexAttribArray(GLuint(at));
      gl.VertexAttribPointer(GLuint(at), a.size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                             reinterpret_cast<const void*>(a.offset));
    }
  }
  GLuint Indices(const std::vector<uint16_t>& indices) {
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                  GL_STATIC_DRAW);
    buffers.push_back(buffer);
    return buffer;
  }

  void Clear() {
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Waits until the frame is drawn.
  void Finish() { gl.Finish(); }

  // The frame as 0x00RRGGBB in rows from the top, as the software driver keeps it.
  std::vector<uint32_t> Frame() {
    std::vector<uint8_t> bytes(size_t(frameWidth) * frameHeight * 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<uint32_t> frame(size_t(frameWidth) * frameHeight);
    for (int row = 0; row < frameHeight; ++row)
      for (int x = 0; x < frameWidth; ++x) {
        const uint8_t* const p = &bytes[(size_t(frameHeight - 1 - row) * frameWidth + x) * 4];
        frame[size_t(row) * frameWidth + x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      }
    return frame;
  }

  Api gl;
  std::vector<GLuint> buffers;

 private:
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }
  GLuint Compile(const GLenum kind, const char* source) {
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint compiled = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      char log[1024] = "";
      gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
      error = std::string("compile: ") + log;
      gl.DeleteShader(shader);
      return 0;
    }
    return shader;
  }
  void Close() {
    if (context != EGL_NO_CONTEXT) {
      if (!buffers.empty()) gl.DeleteBuffers(GLsizei(buffers.size()), buffers.data());
      if (!textures.empty()) gl.DeleteTextures(GLsizei(textures.size()), textures.data());
      for (const GLuint program : programs) gl.DeleteProgram(program);
      if (framebuffer) gl.DeleteFramebuffers(1, &framebuffer);
      if (renderbuffers[0]) gl.DeleteRenderbuffers(2, renderbuffers);
      makeCurrentFn(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      destroyContextFn(display, context);
      context = EGL_NO_CONTEXT;
    }
    if (display != EGL_NO_DISPLAY) terminateFn(display);
    display = EGL_NO_DISPLAY;
    // The library stays: Mesa does not take well to being unloaded.
  }

  int frameWidth = 0, frameHeight = 0;
  float fieldOfView = 1;
  void* eglLibrary = nullptr;
  PFNEGLGETPLATFORMDISPLAYEXTPROC getDisplayFn = nullptr;
  decltype(&::eglInitialize) initializeFn = nullptr;
  decltype(&::eglBindAPI) bindApiFn = nullptr;
  decltype(&::eglChooseConfig) chooseConfigFn = nullptr;
  decltype(&::eglCreateContext) createContextFn = nullptr;
  decltype(&::eglMakeCurrent) makeCurrentFn = nullptr;
  decltype(&::eglDestroyContext) destroyContextFn = nullptr;
  decltype(&::eglTerminate) terminateFn = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint framebuffer = 0;
  GLuint renderbuffers[2] = {0, 0};
  std::vector<GLuint> textures;
  std::vector<GLuint> programs;
  std::string rendererName;
  std::string error;
};

}  // namespace glref

#endif
