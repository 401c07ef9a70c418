// The OpenGL entry points the desktop renderer uses, loaded at run time from the current
// context. One table serves OpenGL ES 3.0 and OpenGL 3.3 core: every function listed here
// exists in both with the same signature and constants.
//
// Load() needs a current context and a lookup function (SDL_GL_GetProcAddress or
// eglGetProcAddress). Calls go through the global table: desktop::gl.Clear(...).
#pragma once

#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0  // types and constants only; the pointers below are ours
#endif
#include <GLES3/gl3.h>

#include <string>

namespace desktop {

// X(name, PFN suffix): gl<name> is loaded into the member <name>.
#define QT_GL_FUNCTIONS(X)                                        \
  X(ActiveTexture, ACTIVETEXTURE)                                 \
  X(AttachShader, ATTACHSHADER)                                   \
  X(BindAttribLocation, BINDATTRIBLOCATION)                       \
  X(BindBuffer, BINDBUFFER)                                       \
  X(BindFramebuffer, BINDFRAMEBUFFER)                             \
  X(BindRenderbuffer, BINDRENDERBUFFER)                           \
  X(BindTexture, BINDTEXTURE)                                     \
  X(BindVertexArray, BINDVERTEXARRAY)                             \
  X(BlendFuncSeparate, BLENDFUNCSEPARATE)                         \
  X(BlitFramebuffer, BLITFRAMEBUFFER)                             \
  X(BufferData, BUFFERDATA)                                       \
  X(BufferSubData, BUFFERSUBDATA)                                 \
  X(CheckFramebufferStatus, CHECKFRAMEBUFFERSTATUS)               \
  X(Clear, CLEAR)                                                 \
  X(ClearColor, CLEARCOLOR)                                       \
  X(ColorMask, COLORMASK)                                         \
  X(CompileShader, COMPILESHADER)                                 \
  X(CreateProgram, CREATEPROGRAM)                                 \
  X(CreateShader, CREATESHADER)                                   \
  X(CullFace, CULLFACE)                                           \
  X(DeleteBuffers, DELETEBUFFERS)                                 \
  X(DeleteFramebuffers, DELETEFRAMEBUFFERS)                       \
  X(DeleteProgram, DELETEPROGRAM)                                 \
  X(DeleteRenderbuffers, DELETERENDERBUFFERS)                     \
  X(DeleteShader, DELETESHADER)                                   \
  X(DeleteTextures, DELETETEXTURES)                               \
  X(DeleteVertexArrays, DELETEVERTEXARRAYS)                       \
  X(DepthFunc, DEPTHFUNC)                                         \
  X(DepthMask, DEPTHMASK)                                         \
  X(Disable, DISABLE)                                             \
  X(DisableVertexAttribArray, DISABLEVERTEXATTRIBARRAY)           \
  X(DrawArrays, DRAWARRAYS)                                       \
  X(DrawElements, DRAWELEMENTS)                                   \
  X(Enable, ENABLE)                                               \
  X(EnableVertexAttribArray, ENABLEVERTEXATTRIBARRAY)             \
  X(Finish, FINISH)                                               \
  X(FramebufferRenderbuffer, FRAMEBUFFERRENDERBUFFER)             \
  X(FramebufferTexture2D, FRAMEBUFFERTEXTURE2D)                   \
  X(FrontFace, FRONTFACE)                                         \
  X(GenBuffers, GENBUFFERS)                                       \
  X(GenFramebuffers, GENFRAMEBUFFERS)                             \
  X(GenRenderbuffers, GENRENDERBUFFERS)                           \
  X(GenTextures, GENTEXTURES)                                     \
  X(GenVertexArrays, GENVERTEXARRAYS)                             \
  X(GenerateMipmap, GENERATEMIPMAP)                               \
  X(GetError, GETERROR)                                           \
  X(GetIntegerv, GETINTEGERV)                                     \
  X(GetProgramInfoLog, GETPROGRAMINFOLOG)                         \
  X(GetProgramiv, GETPROGRAMIV)                                   \
  X(GetShaderInfoLog, GETSHADERINFOLOG)                           \
  X(GetShaderiv, GETSHADERIV)                                     \
  X(GetString, GETSTRING)                                         \
  X(GetUniformLocation, GETUNIFORMLOCATION)                       \
  X(LinkProgram, LINKPROGRAM)                                     \
  X(PixelStorei, PIXELSTOREI)                                     \
  X(ReadPixels, READPIXELS)                                       \
  X(RenderbufferStorage, RENDERBUFFERSTORAGE)                     \
  X(RenderbufferStorageMultisample, RENDERBUFFERSTORAGEMULTISAMPLE) \
  X(ShaderSource, SHADERSOURCE)                                   \
  X(TexImage2D, TEXIMAGE2D)                                       \
  X(TexParameteri, TEXPARAMETERI)                                 \
  X(Uniform1f, UNIFORM1F)                                         \
  X(Uniform1i, UNIFORM1I)                                         \
  X(Uniform2f, UNIFORM2F)                                         \
  X(Uniform2fv, UNIFORM2FV)                                       \
  X(Uniform3f, UNIFORM3F)                                         \
  X(Uniform3fv, UNIFORM3FV)                                       \
  X(Uniform4f, UNIFORM4F)                                         \
  X(Uniform4fv, UNIFORM4FV)                                       \
  X(UniformMatrix3fv, UNIFORMMATRIX3FV)                           \
  X(UniformMatrix4fv, UNIFORMMATRIX4FV)                           \
  X(UseProgram, USEPROGRAM)                                       \
  X(VertexAttrib4f, VERTEXATTRIB4F)                               \
  X(VertexAttribPointer, VERTEXATTRIBPOINTER)                     \
  X(Viewport, VIEWPORT)

struct GlApi {
#define QT_GL_MEMBER(name, upper) PFNGL##upper##PROC name = nullptr;
  QT_GL_FUNCTIONS(QT_GL_MEMBER)
#undef QT_GL_MEMBER

  // Fills every pointer from `lookup` ("glClear" -> address). False, naming the first missing
  // function in `error`, when the context lacks one.
  bool Load(void* (*lookup)(const char* name), std::string& error);
};

// The table of the current context (one GL context per process).
extern GlApi gl;

}  // namespace desktop
