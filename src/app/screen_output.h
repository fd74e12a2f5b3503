// The frame output of demohost: the swap shows the frame; nothing else becomes of it.
#pragma once

#include "frame_pieces.h"

class ScreenOutput : public FrameOutput {
public:
    bool ShowsWindow() const override { return true; }
    unsigned Framebuffer() const override { return 0; }
    bool Begin(const BitmapFont*) override { return true; }
    bool FrameDrawn() override { return true; }
    bool Finish() override { return true; }
};
