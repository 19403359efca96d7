#pragma once

#include <array>

namespace vantorix_sdk {

// A candidate position around a bad pixel: dx is the column offset (positive to the right),
// dy the row offset (positive downwards).
struct NeighbourOffset {
  int id;
  int dx;
  int dy;
};

constexpr int kNeighbourCount = 48;

// Rings 1 to 3 around a pixel, nearest first. The replacement-table computation and the frame
// processing both walk this order, and the camera's table was built with it: never reorder.
inline constexpr std::array<NeighbourOffset, kNeighbourCount> kNeighbourOffsets{{
    {1, -1, 0},   {2, 0, -1},   {3, 1, 0},    {4, 0, 1},   {5, -1, -1}, {6, 1, -1},  {7, 1, 1},
    {8, -1, 1},   {9, -2, 0},   {10, 0, -2},  {11, 2, 0},  {12, 0, 2},  {13, -2, 1}, {14, -2, -1},
    {15, -1, -2}, {16, 1, -2},  {17, 2, -1},  {18, 2, 1},  {19, 1, 2},  {20, -1, 2}, {21, -2, 2},
    {22, -2, -2}, {23, 2, -2},  {24, 2, 2},   {25, -3, 0}, {26, 0, -3}, {27, 3, 0},  {28, 0, 3},
    {29, -3, -1}, {30, -1, -3}, {31, 1, -3},  {32, 3, -1}, {33, 3, 1},  {34, 1, 3},  {35, -1, 3},
    {36, -3, 1},  {37, -3, -2}, {38, -2, -3}, {39, 2, -3}, {40, 3, -2}, {41, 3, 2},  {42, 2, 3},
    {43, -2, 3},  {44, -3, 2},  {45, -3, -3}, {46, 3, -3}, {47, 3, 3},  {48, -3, 3},
}};

// Offset of a 1-based id.
constexpr const NeighbourOffset& neighbour_offset(int id) {
  return kNeighbourOffsets[id - 1];
}

}  // namespace vantorix_sdk
