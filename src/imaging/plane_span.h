// A view of a plane of 16-bit samples: where its first sample is, and its
// width and height (rows of `width` samples). The imaging functions read and
// write through views and keep nothing of their own between calls.
#pragma once

struct PlaneSpan {
    const unsigned short* samples = nullptr;
    int width = 0;
    int height = 0;
};

struct MutablePlaneSpan {
    unsigned short* samples = nullptr;
    int width = 0;
    int height = 0;
    operator PlaneSpan() const { return {samples, width, height}; }
};
