// OpenGL as the engine calls it: GLEW's entry points on the desktop. In the browser, Emscripten's
// emulation of legacy GL over WebGL has only the core names: the EXT and ARB names the engine
// calls go to them, and the ARB calls that take either a shader or a program ask which it is.
#pragma once

#include <GL/glew.h>

#ifdef __EMSCRIPTEN__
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

#define glGetObjectParameterivARB WebGlObjectParameter
#define glGetInfoLogARB WebGlInfoLog
#define glDeleteObjectARB WebGlDeleteObject
#endif
