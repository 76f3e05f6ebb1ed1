#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// RGB pictures compared with the golden PNGs in tests/golden/.
namespace golden {

// An RGB image, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

bool readPng(const std::string& path, Image& image);
bool writePng(const std::string& path, const Image& image);

// The part of the image at (x, y) from the top left; empty when it does not lie inside the image.
Image crop(const Image& whole, int x, int y, int width, int height);

// The colour buffer of the bound framebuffer, read back as RGB with rows from the top.
Image readFramebuffer(int width, int height);

// Passes when the image has the golden's size and at most maxDifferingShare of its pixels differ from
// the golden's by more than channelTolerance in any channel. On a mismatch, or without a golden, the
// image is written to golden-actual/<name>.png in the working directory (the build tree) for a
// person to look at. With QUILLOW_UPDATE_GOLDEN=1 in the environment the golden is (re)written from
// the image instead.
::testing::AssertionResult matchesGolden(const std::string& name, const Image& image,
                                         int channelTolerance = 3, double maxDifferingShare = 0.002);

} // namespace golden
