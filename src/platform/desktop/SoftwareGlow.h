// The glow pyramid computed on the CPU, for software rasterisers.
//
// On a software rasteriser every GL pass pays a fixed cost (binning, waking the threads, waiting
// for the pass it reads) that dwarfs the few thousand pixels of the pyramid's small levels, and
// even the blit that scales the frame down costs more than reading the rows it needs. So there
// only those frame rows are read back (GlowScaleDown) and everything else runs here: the same
// bright-part filter, the same four-tap blurs down and back up the pyramid (GL_LINEAR sampling
// with clamped edges), each level clamped to 0..1 as the RGBA8 targets clamp it. What comes out
// is the glow on a coarse grid of screen points, the vertices the software glow is drawn with,
// and on request the whole first level.
//
// Plain data and arithmetic: no GL, any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace desktop {

// The bright-part filter's constants as the prefilter shader takes them (uThreshold): threshold,
// threshold - knee, 2 knee, 0.25 / knee, with knee = threshold x soft knee (0..1), never 0.
struct GlowThreshold {
  float threshold, lower, twoKnee, quarterOverKnee;
  static GlowThreshold From(float threshold, float softKnee);
  // The share of a colour whose brightest channel is `brightness` (0..1) that glows.
  float Contribution(float brightness) const;
};

// Scales a frame down to the pyramid's first size as a GL_LINEAR blit does: each texel of the
// result mixes the two nearest frame rows and columns of its centre (edges clamped; weights in
// 256ths), rounded to 8 bits; alpha comes out 255. Only those rows are read.
class GlowScaleDown {
 public:
  // Puts `count` frame rows from `first` up (RGBA8, bottom-up, frame width each) at `rgba`.
  using ReadRows = std::function<void(int first, int count, std::uint8_t* rgba)>;

  // `out` becomes width x height RGBA8 pixels, rows bottom-up. All sizes at least 1.
  void Run(int frameWidth, int frameHeight, int width, int height, const ReadRows& read,
           std::vector<std::uint8_t>& out);

 private:
  struct Tap {
    int first = 0;      // the lower of the two texels
    int next = 0;       // the upper one (the same at a clamped edge)
    std::uint32_t weight = 0;  // of `next`, in 256ths
  };
  static void MakeTaps(std::vector<Tap>& taps, int dstSize, int srcSize);

  std::vector<Tap> cols_, rows_;
  std::vector<std::uint8_t> pair_;   // the two frame rows of one result row
  std::vector<std::uint16_t> mixed_;  // the two mixed, in 256ths
};

class SoftwareGlow {
 public:
  // Where the glow is wanted: a frame of frameWidth x frameHeight pixels, sampled every `cell`
  // pixels from the bottom-left corner, the last column and row on the frame's far edges.
  struct Grid {
    int frameWidth = 0, frameHeight = 0;
    int cell = 16;
    int Columns() const { return (frameWidth + cell - 1) / cell + 1; }
    int Rows() const { return (frameHeight + cell - 1) / cell + 1; }
    // A column's or row's position in pixels.
    int X(int column) const { return column * cell < frameWidth ? column * cell : frameWidth; }
    int Y(int row) const { return row * cell < frameHeight ? row * cell : frameHeight; }
  };

  // Runs the pyramid on `rgba`: width x height RGBA8 pixels, rows bottom-up (as GL reads them),
  // the frame scaled to the pyramid's first size. `levels` >= 1 counts the first level. Then
  // samples the glowing first level at the grid's points. Frame and grid at least 1 x 1.
  void Run(const std::uint8_t* rgba, int width, int height, int levels, const GlowThreshold& threshold,
           const Grid& grid);

  // The glow at the grid's points after the last Run: four floats a point (RGB, 0..1, and an
  // unused fourth), row by row from the bottom, Columns() x Rows().
  const std::vector<float>& GridGlow() const { return grid_.rgb; }
  const Grid& GridShape() const { return shape_; }

  // The whole first level after the last Run (four floats a texel as GridGlow, rows bottom-up,
  // width x height of the input), for passes that sample it; computed on the first call after a
  // Run.
  const std::vector<float>& FirstLevel();
  int Width() const { return levels_.empty() ? 0 : levels_[0].width; }
  int Height() const { return levels_.empty() ? 0 : levels_[0].height; }

 private:
  // A rectangle of texels, [x0, x1) x [y0, y1).
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
  };
  struct Image {
    int width = 0, height = 0;
    std::vector<float> rgb;  // four floats a texel
    Box live;                // every texel outside it is 0
  };
  // One destination texel's source texels along an axis, with their weights.
  struct Taps {
    int count = 0;
    int index[4];
    float weight[4];
  };
  using Axis = std::vector<Taps>;

  // The taps of GL_LINEAR fetches at source texel coordinates `centre(d) + offsets[i]`, averaged
  // over the offsets, for each of dstSize destinations.
  template <typename Centre>
  static void MakeAxis(Axis& axis, int dstSize, int srcSize, const float* offsets, int offsetCount, Centre centre);
  static void MakeAxis(Axis& axis, int dstSize, int srcSize, const float* offsets, int offsetCount);
  // The destinations [first, last) whose taps read a source texel in [from, to).
  static void Reach(const Axis& axis, int from, int to, int& first, int& last);
  // dst = the separable filter of src by axes x and y at the destination columns `cols` and
  // rows `rows`, added onto dst when `add`, clamped to 0..1; dst's other texels stay as they are.
  void Filter(const Image& src, Image& dst, const Axis& x, const Axis& y, bool add, const std::vector<int>& cols,
              const std::vector<int>& rows);
  // A full-screen pass from src onto dst (added when `add`, else dst is replaced), computed only
  // where it reads src's live texels; dst's live box grows to cover them.
  void Pass(const Image& src, Image& dst, const float* offsets, bool add);

  std::vector<Image> levels_;
  bool firstLevelDone_ = true;  // levels_[0] holds the glow, not just the bright part
  Image near_;                  // the first level's glow at the texels the grid reads
  Grid shape_;
  Image grid_;
  std::vector<float> temp_, sum_;  // the one-dimensional passes' results
  Axis axisX_, axisY_, gridX_, gridY_;
  std::vector<int> cols_, rows_;  // the first level's texels the grid reads
  std::vector<int> passCols_, passRows_;
};

}  // namespace desktop
