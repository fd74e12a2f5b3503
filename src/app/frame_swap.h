// The end of a frame on the screen: the picture presented (scaled, in full screen), the buffers
// swapped, and the window's events processed for the next frame. State: none.
#pragma once

// Shows the frame and processes window and input events.
void SwapBuffers();
