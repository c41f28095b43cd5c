#pragma once
// The one drawing call the core paints with: text at a pixel position, top
// left, in the context's default font on an opaque background.

class DrawContext {
public:
    virtual ~DrawContext() = default;
    virtual void TextOut(int x, int y, const char* text, int length) = 0;
};
