// The frame's swap: full screen's picture, the window's buffers, then the events.

#include "app/frame_swap.h"

#include "app/fullscreen.h"
#include "app/input.h"
#include "app/window.h"

#include <GLFW/glfw3.h>

void SwapBuffers()
{
    if (IsFullscreen())
        PresentFullscreen();
    glfwSwapBuffers(WindowHandle());
    BeginInputEvents();
    glfwPollEvents();
}
