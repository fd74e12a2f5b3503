// Full screen: the script draws into a picture of its own size, which each swap scales onto the
// screen with its aspect kept (black bars where it differs). State: the picture's framebuffer and
// where the window stood, in fullscreen.cpp.
#pragma once

#include <string>
#include <vector>

struct Monitor {
    std::string name;
    int width, height;  // its current mode
    int x, y;           // its place on the desktop
};

// The monitors in the system's order, the primary one first.
std::vector<Monitor> Monitors();
// Full screen on monitor `monitor` (1 is the first of Monitors()), or with 0 on the one the
// window is on, and back; in full screen, another monitor moves it there. The script's
// coordinates stay. Nothing happens without a shown window, nor for a number no monitor has.
void SetFullscreen(bool on, int monitor = 0);
bool IsFullscreen();
// A point of the window in the script's coordinates: unchanged unless in full screen.
void WindowToScript(double& x, double& y);
// Before the swap in full screen: the picture scaled onto the screen, black around it.
void PresentFullscreen();
