// The record of what the window's GL context can do.

#include "render/gl_context.h"

#include "platform/gl.h"

static GlContext gl_context;

void RecordGlContext()
{
    GlContext& gl = gl_context;
    gl.current = true;
    // `generation` counts every recording and survives ForgetGlContext, so a generation number
    // kept from earlier no longer matches once a new context is recorded.
    gl.generation++;
    gl.buffers = glGenBuffers && glBindBuffer && glBufferData;
    gl.shaders = glCreateShaderObjectARB && glCreateProgramObjectARB && glUseProgramObjectARB &&
                 glGetUniformLocationARB;
    gl.framebuffers = glGenFramebuffersEXT && glBindFramebufferEXT && glFramebufferTexture2DEXT;
    // Blitting also requires the framebuffer functions, and kGlBlits must allow it.
    gl.blit = kGlBlits && gl.framebuffers && glBlitFramebufferEXT;
    gl.multitexture = glActiveTextureARB;
}

void ForgetGlContext()
{
    unsigned generation = gl_context.generation;
    // Resets to GlContext's defaults but keeps the generation count.
    gl_context = GlContext{};
    gl_context.generation = generation;
}

const GlContext& CurrentGl()
{
    return gl_context;
}
