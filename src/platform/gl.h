// OpenGL as the engine calls it: GLEW's entry points on the desktop. In the browser, Emscripten's
// emulation of legacy GL over WebGL has only the core names: the EXT and ARB names the engine
// calls go to them, and the ARB calls that take either a shader or a program ask which it is.
#pragma once

#include <GL/glew.h>

#include <string>

// A shader section as the context's compiler takes it. The browser's emulation puts declarations
// of its own before the text and refuses a #version line after them: the #version line (desktop
// GL's) is emptied, and a #line directive keeps the compiler's line numbers those of the section.
inline std::string ShaderSourceForContext(std::string section)
{
#ifdef __EMSCRIPTEN__
    size_t start = section.find_first_not_of(" \t");
    if (start != std::string::npos && section.compare(start, 8, "#version") == 0)
        section.erase(start, section.find('\n', start) - start);
    return "#line 1\n" + section;
#else
    return section;
#endif
}

// What WebGL 1 and the emulation lack: blitting between framebuffers, more than one colour
// attachment (and so choosing the draw buffer), sized texture formats, repeating textures whose
// sides are not powers of two, and separate arrays in one buffer object (the emulation reads them
// as client memory: they must be interleaved).
#ifdef __EMSCRIPTEN__
const bool kGlBlits = false;
const bool kGlRepeatsAnySize = false;
const bool kGlSelectsDrawBuffer = false;
const GLint kGlRgba8 = GL_RGBA;
const bool kGlInterleavedArraysOnly = true;
#else
const bool kGlBlits = true;
const bool kGlRepeatsAnySize = true;
const bool kGlSelectsDrawBuffer = true;
const GLint kGlRgba8 = GL_RGBA8;
const bool kGlInterleavedArraysOnly = false;
#endif

#ifdef __EMSCRIPTEN__
// Never called: kGlBlits is false.
inline void glBlitFramebufferEXT(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                 GLbitfield, GLenum)
{
}

#define glGenFramebuffersEXT glGenFramebuffers
#define glBindFramebufferEXT glBindFramebuffer
#define glDeleteFramebuffersEXT glDeleteFramebuffers
#define glFramebufferTexture2DEXT glFramebufferTexture2D
#define glCheckFramebufferStatusEXT glCheckFramebufferStatus
#define glActiveTextureARB glActiveTexture
#define glCreateShaderObjectARB glCreateShader
#define glShaderSourceARB glShaderSource
#define glCompileShaderARB glCompileShader
#define glCreateProgramObjectARB glCreateProgram
#define glAttachObjectARB glAttachShader
#define glLinkProgramARB glLinkProgram
#define glUseProgramObjectARB glUseProgram
#define glGetUniformLocationARB glGetUniformLocation
#define glUniform1iARB glUniform1i
#define glUniform1fARB glUniform1f
#define glUniform2fARB glUniform2f
#define glUniform3fARB glUniform3f
#define glUniform4fARB glUniform4f

inline void WebGlObjectParameter(GLuint object, GLenum name, GLint* value)
{
    if (glIsShader(object))
        glGetShaderiv(object, name, value);
    else
        glGetProgramiv(object, name, value);
}

inline void WebGlInfoLog(GLuint object, GLsizei size, GLsizei* length, GLchar* log)
{
    if (glIsShader(object))
        glGetShaderInfoLog(object, size, length, log);
    else
        glGetProgramInfoLog(object, size, length, log);
}

inline void WebGlDeleteObject(GLuint object)
{
    if (glIsShader(object))
        glDeleteShader(object);
    else
        glDeleteProgram(object);
}

// Texture 0 (none) with texturing on: desktop GL leaves the colour as it is, WebGL samples
// black. A white texture of one texel stands for it.
inline void WebGlBindTexture(GLenum target, GLuint texture)
{
    static GLuint white = 0;
    if (texture == 0 && target == GL_TEXTURE_2D) {
        if (white == 0) {
            const unsigned char texel[4] = {255, 255, 255, 255};
            glGenTextures(1, &white);
            glBindTexture(target, white);
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(target, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        }
        texture = white;
    }
    glBindTexture(target, texture);
}

// Smooth shading is WebGL's only kind, and it has none of legacy GL's hints: both would only
// warn.
inline void WebGlShadeModel(GLenum) {}
inline void WebGlHint(GLenum, GLenum) {}

#define glBindTexture WebGlBindTexture
#define glShadeModel WebGlShadeModel
#define glHint WebGlHint
#define glGetObjectParameterivARB WebGlObjectParameter
#define glGetInfoLogARB WebGlInfoLog
#define glDeleteObjectARB WebGlDeleteObject
#endif
