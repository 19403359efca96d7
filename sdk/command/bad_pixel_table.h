#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/neighbour_offsets.h"
#include "vantorix_sdk/bad_pixel.h"

namespace vantorix_sdk {
namespace bpr {

// The file that compute_bpr writes in the working folder: the replacement words, raw
// little-endian, no header.
constexpr const char* kReplacementTableFile = "replbp.bin";

// A position around a bad pixel that lies inside the image, with its map byte (0 = good).
struct Neighbour {
  int32_t id;
  int32_t dx;
  int32_t dy;
  uint8_t value;
};
using NeighbourPtr = std::shared_ptr<const Neighbour>;
// The neighbours of one bad pixel by id (slot id - 1); null for positions outside the image.
using Neighbours = std::array<NeighbourPtr, kNeighbourCount>;

// Which offset sign must differ between the two neighbours of a pair.
enum eDirectionMode { eOppositeDx = 0, eOppositeDy = 1, eOppositeBoth = 2 };

struct DirectionGroup {
  std::vector<int> ids;  // candidate order
  eDirectionMode mode;
};

// The twelve groups, in the order they are tried: a tie keeps the earlier one.
const std::vector<DirectionGroup>& direction_groups();

// One way of replacing a bad pixel: up to two good neighbours of one direction group.
class PairePixel {
 public:
  PairePixel(const BadPixel& badPixel, eDirectionMode mode, const Neighbours& neighbours,
             const std::vector<int>& groupIds);

  // Chooses the neighbours and returns the score: nearer neighbours and lower ids score
  // higher; 0 when no good neighbour was found.
  float evaluate(int ringLimit, int idLimit);

  float weight() const { return _weight; }
  const BadPixel& badPixel() const { return _badPixel; }
  const std::vector<NeighbourPtr>& candidates() const { return _candidates; }
  const std::vector<NeighbourPtr>& chosen() const { return _chosen; }
  eDirectionMode mode() const { return _mode; }

 private:
  float _weight = 1.0f;
  BadPixel _badPixel;
  std::vector<NeighbourPtr> _candidates;
  std::vector<NeighbourPtr> _chosen;
  eDirectionMode _mode;
};

// Computes the replacement of every bad pixel of the map file (rows x cols), fills out and
// writes replbp.bin in the working folder. False when the map cannot be read, when it holds
// more than 1024 bad pixels (no file written) or when replbp.bin cannot be written (the
// earlier file is left as it was).
bool compute_bpr(const std::string& map_path, std::vector<BadPixel>* out, int* rows, int* cols);

// compute_bpr with a vector of its own; count receives the number of records.
bool compute_bad_pixels(const std::string& map_path, int* rows, int* cols, int* count);

// Writes the words as raw little-endian bytes, replacing the file.
bool write_bpr_table(const std::vector<uint64_t>& words, const std::string& path);

}  // namespace bpr
}  // namespace vantorix_sdk
