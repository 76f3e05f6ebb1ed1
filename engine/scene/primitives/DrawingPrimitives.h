#pragma once

#include "engine/core/math/Point.h"

#include <cstdint>

namespace engine {

// Immediate-mode outlines in one uniform colour, drawn with "ShaderPosition_uColor" from client
// memory inside a node's draw step (the current matrices apply), and the stroking of polylines into
// bands for triangle strips.
//
// The program is taken from the shader cache at the first draw and held until
// freeDrawingPrimitives, which the director calls when it purges; a later draw takes it again.

// The colour of the following draws, each channel 0..1; (1, 1, 1, 1) at first.
void setDrawColor(float r, float g, float b, float a);
// Draws count vertices as a line loop when closed, else as a line strip; one draw call.
void drawPoly(const Point* vertices, uint32_t count, bool closed);
// Takes the program and its colour location, once; drawPoly calls it.
void initDrawingPrimitives();
// Lets the program go; the next draw takes it again.
void freeDrawingPrimitives();

// Writes the outline of a band of the stroke width around the points offset .. offset + count - 1:
// for point i the pair output[2i], output[2i + 1] on either side of it, at half the width (mitred at
// joints, along the bisector's perpendicular for sharp ones). Pairs that would cross the next pair's
// quadrilateral in a triangle strip are exchanged, from the pair before offset on (written by an
// earlier call). Reads points 0 .. offset + count - 1, the last of them as the line's end; the output
// holds 2 × (offset + count) points. Writes nothing when offset + count < 2.
void vertexLineToPolygon(const Point* points, float stroke, Point* output, uint32_t offset, uint32_t count);

// Where the line through c and d crosses the line through a and b, as the relative position s along
// a→b (0 at a, 1 at b). False when a equals b, c equals d, or the lines are parallel.
bool vertexLineIntersect(const Point& a, const Point& b, const Point& c, const Point& d, float* s);

} // namespace engine
