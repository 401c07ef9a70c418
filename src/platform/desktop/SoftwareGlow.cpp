// The glow pyramid on the CPU: bright-part filter, blurs down and up, samples on a grid.
#include "platform/desktop/SoftwareGlow.h"

#include <algorithm>
#include <cmath>

namespace desktop {

void GlowScaleDown::MakeTaps(std::vector<Tap>& taps, int dstSize, int srcSize) {
  taps.resize(static_cast<std::size_t>(dstSize));
  const double scale = static_cast<double>(srcSize) / dstSize;
  for (int d = 0; d < dstSize; ++d) {
    const double s = (d + 0.5) * scale - 0.5;
    const double below = std::floor(s);
    Tap& t = taps[static_cast<std::size_t>(d)];
    t.first = std::clamp(static_cast<int>(below), 0, srcSize - 1);
    t.next = std::clamp(static_cast<int>(below) + 1, 0, srcSize - 1);
    t.weight = static_cast<std::uint32_t>(std::lround((s - below) * 256.0));
  }
}

namespace {

// out[k] = lower[k] x (256 - w) + upper[k] x w for k < n: one frame row between two, in 256ths.
void MixRows(std::uint16_t* __restrict out, const std::uint8_t* __restrict lower, const std::uint8_t* __restrict upper,
             std::uint32_t w, std::size_t n) {
  const auto wl = static_cast<std::uint16_t>(256 - w), wu = static_cast<std::uint16_t>(w);
  std::size_t k = 0;
  // In runs of 16, which the compiler turns into vector operations.
  for (; k + 16 <= n; k += 16) {
    for (int j = 0; j < 16; ++j) {
      out[k + j] = static_cast<std::uint16_t>(lower[k + j] * wl + upper[k + j] * wu);
    }
  }
  for (; k < n; ++k) out[k] = static_cast<std::uint16_t>(lower[k] * wl + upper[k] * wu);
}

}  // namespace

void GlowScaleDown::Run(int frameWidth, int frameHeight, int width, int height, const ReadRows& read,
                        std::vector<std::uint8_t>& out) {
  frameWidth = std::max(frameWidth, 1);
  frameHeight = std::max(frameHeight, 1);
  width = std::max(width, 1);
  height = std::max(height, 1);
  MakeTaps(cols_, width, frameWidth);
  MakeTaps(rows_, height, frameHeight);
  out.resize(static_cast<std::size_t>(width) * height * 4);
  const std::size_t rowBytes = static_cast<std::size_t>(frameWidth) * 4;
  pair_.resize(2 * rowBytes);
  mixed_.resize(rowBytes);
  for (int y = 0; y < height; ++y) {
    const Tap& ty = rows_[static_cast<std::size_t>(y)];
    // The two rows are neighbours, or one row at a clamped edge.
    const int count = ty.next - ty.first + 1;
    read(ty.first, count, pair_.data());
    MixRows(mixed_.data(), pair_.data(), pair_.data() + (count - 1) * rowBytes, ty.weight, rowBytes);
    std::uint8_t* o = &out[static_cast<std::size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x, o += 4) {
      const Tap& tx = cols_[static_cast<std::size_t>(x)];
      const std::uint16_t* a = &mixed_[static_cast<std::size_t>(tx.first) * 4];
      const std::uint16_t* b = &mixed_[static_cast<std::size_t>(tx.next) * 4];
      if (tx.weight == 128) {
        // Halfway, as at every even ratio: the plain mean.
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((a[c] + b[c] + 256u) >> 9);
      } else {
        const std::uint32_t wa = 256 - tx.weight, wb = tx.weight;
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((a[c] * wa + b[c] * wb + 32768) >> 16);
      }
      o[3] = 255;  // not used by the glow
    }
  }
}

GlowThreshold GlowThreshold::From(float threshold, float softKnee) {
  const float t = std::max(threshold, 0.0f);
  const float knee = t * std::clamp(softKnee, 0.0f, 1.0f) + 1e-5f;
  return {t, t - knee, 2.0f * knee, 0.25f / knee};
}

float GlowThreshold::Contribution(float brightness) const {
  float soft = std::clamp(brightness - lower, 0.0f, twoKnee);
  soft = quarterOverKnee * soft * soft;
  return std::max(soft, brightness - threshold) / std::max(brightness, 1e-4f);
}

namespace {

// The offsets of a pass's four taps along one axis, in source texels: down the pyramid a texel
// off the centre (4 x 4 texels), up it half a texel (a 3 x 3 tent).
constexpr float kDown[] = {-1.0f, 1.0f};
constexpr float kUp[] = {-0.5f, 0.5f};
constexpr float kCentre[] = {0.0f};

// Texels are four floats (RGB and an unused fourth) so that each one is one vector operation.
constexpr int kFloats = 4;

// out[0..n) += w x in[0..n), n a multiple of kFloats.
void AddWeighted(float* __restrict out, const float* __restrict in, float w, std::size_t n) {
  for (std::size_t k = 0; k < n; k += kFloats) {
    for (int j = 0; j < kFloats; ++j) out[k + j] += w * in[k + j];
  }
}

}  // namespace

template <typename Centre>
void SoftwareGlow::MakeAxis(Axis& axis, int dstSize, int srcSize, const float* offsets, int offsetCount,
                            Centre centre) {
  axis.assign(static_cast<std::size_t>(dstSize), Taps{});
  const float share = 1.0f / static_cast<float>(offsetCount);
  for (int d = 0; d < dstSize; ++d) {
    Taps& taps = axis[static_cast<std::size_t>(d)];
    auto add = [&](int index, float weight) {
      index = std::clamp(index, 0, srcSize - 1);
      for (int i = 0; i < taps.count; ++i) {
        if (taps.index[i] == index) {
          taps.weight[i] += weight;
          return;
        }
      }
      taps.index[taps.count] = index;
      taps.weight[taps.count] = weight;
      ++taps.count;
    };
    // A GL_LINEAR fetch: the two nearest texel centres, weighted by distance, edges clamped.
    const float c = centre(d);
    for (int o = 0; o < offsetCount; ++o) {
      const float s = c + offsets[o];
      const float below = std::floor(s);
      const float f = s - below;
      add(static_cast<int>(below), share * (1.0f - f));
      add(static_cast<int>(below) + 1, share * f);
    }
  }
}

void SoftwareGlow::MakeAxis(Axis& axis, int dstSize, int srcSize, const float* offsets, int offsetCount) {
  // A full-screen pass: each destination texel's centre, in source texels.
  const float scale = static_cast<float>(srcSize) / static_cast<float>(dstSize);
  MakeAxis(axis, dstSize, srcSize, offsets, offsetCount,
           [scale](int d) { return (static_cast<float>(d) + 0.5f) * scale - 0.5f; });
}

void SoftwareGlow::Reach(const Axis& axis, int from, int to, int& first, int& last) {
  first = static_cast<int>(axis.size());
  last = 0;
  for (int d = 0; d < static_cast<int>(axis.size()); ++d) {
    const Taps& t = axis[static_cast<std::size_t>(d)];
    for (int i = 0; i < t.count; ++i) {
      if (t.weight[i] > 0.0f && t.index[i] >= from && t.index[i] < to) {
        first = std::min(first, d);
        last = d + 1;
      }
    }
  }
}

void SoftwareGlow::Filter(const Image& src, Image& dst, const Axis& x, const Axis& y, bool add,
                          const std::vector<int>& cols, const std::vector<int>& rows) {
  // Each pass is four bilinear taps at (+-a, +-a): the product of one sum along x and one along
  // y, so it runs as two one-dimensional passes, the one that shrinks the image first. Source
  // texels outside the live box are 0 and are not read.
  const int nc = static_cast<int>(cols.size()), nr = static_cast<int>(rows.size());
  if (nc == 0 || nr == 0 || src.live.Empty()) return;
  const Box& live = src.live;
  // One texel: the x taps of a row of `in` (kFloats a texel) for destination column c.
  auto sample = [&](const float* in, int c, float* __restrict out) {
    const Taps& t = x[static_cast<std::size_t>(c)];
    for (int j = 0; j < kFloats; ++j) out[j] = 0.0f;
    for (int i = 0; i < t.count; ++i) {
      const float* p = in + static_cast<std::size_t>(t.index[i]) * kFloats;
      for (int j = 0; j < kFloats; ++j) out[j] += t.weight[i] * p[j];
    }
  };
  auto store = [&](int r, int c, const float* value) {
    float* out = &dst.rgb[(static_cast<std::size_t>(r) * dst.width + c) * kFloats];
    // The GL targets are RGBA8: every level is clamped to 0..1.
    for (int j = 0; j < kFloats; ++j) out[j] = std::clamp(value[j] + (add ? out[j] : 0.0f), 0.0f, 1.0f);
  };
  alignas(16) float texel[kFloats];
  const std::size_t srcRow = static_cast<std::size_t>(src.width) * kFloats;
  const std::size_t liveFrom = static_cast<std::size_t>(live.x0) * kFloats;
  const std::size_t liveFloats = static_cast<std::size_t>(live.x1 - live.x0) * kFloats;

  if (nr < src.height) {
    // Rows first: the live part of source rows, weighted and summed, for each destination row.
    temp_.assign(srcRow, 0.0f);
    for (int r = 0; r < nr; ++r) {
      const Taps& t = y[static_cast<std::size_t>(rows[static_cast<std::size_t>(r)])];
      std::fill(temp_.begin() + static_cast<std::ptrdiff_t>(liveFrom),
                temp_.begin() + static_cast<std::ptrdiff_t>(liveFrom + liveFloats), 0.0f);
      for (int i = 0; i < t.count; ++i) {
        if (t.index[i] < live.y0 || t.index[i] >= live.y1) continue;
        AddWeighted(&temp_[liveFrom], &src.rgb[srcRow * static_cast<std::size_t>(t.index[i]) + liveFrom], t.weight[i],
                    liveFloats);
      }
      for (int c = 0; c < nc; ++c) {
        sample(temp_.data(), cols[static_cast<std::size_t>(c)], texel);
        store(rows[static_cast<std::size_t>(r)], cols[static_cast<std::size_t>(c)], texel);
      }
    }
    return;
  }
  // Columns first: the destination columns of every live source row, then summed over rows.
  const std::size_t rowFloats = static_cast<std::size_t>(nc) * kFloats;
  temp_.assign(rowFloats * static_cast<std::size_t>(src.height), 0.0f);
  for (int sr = live.y0; sr < live.y1; ++sr) {
    const float* in = &src.rgb[srcRow * static_cast<std::size_t>(sr)];
    float* out = &temp_[rowFloats * static_cast<std::size_t>(sr)];
    for (int c = 0; c < nc; ++c) {
      sample(in, cols[static_cast<std::size_t>(c)], out + static_cast<std::size_t>(c) * kFloats);
    }
  }
  sum_.resize(rowFloats);
  for (int r = 0; r < nr; ++r) {
    const Taps& t = y[static_cast<std::size_t>(rows[static_cast<std::size_t>(r)])];
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    for (int i = 0; i < t.count; ++i) {
      if (t.index[i] < live.y0 || t.index[i] >= live.y1) continue;
      AddWeighted(sum_.data(), &temp_[rowFloats * static_cast<std::size_t>(t.index[i])], t.weight[i], rowFloats);
    }
    for (int c = 0; c < nc; ++c) {
      store(rows[static_cast<std::size_t>(r)], cols[static_cast<std::size_t>(c)],
            &sum_[static_cast<std::size_t>(c) * kFloats]);
    }
  }
}

void SoftwareGlow::Pass(const Image& src, Image& dst, const float* offsets, bool add) {
  MakeAxis(axisX_, dst.width, src.width, offsets, 2);
  MakeAxis(axisY_, dst.height, src.height, offsets, 2);
  if (!add) {
    std::fill(dst.rgb.begin(), dst.rgb.end(), 0.0f);
    dst.live = {};
  }
  if (src.live.Empty()) return;
  int x0, x1, y0, y1;
  Reach(axisX_, src.live.x0, src.live.x1, x0, x1);
  Reach(axisY_, src.live.y0, src.live.y1, y0, y1);
  if (x0 >= x1 || y0 >= y1) return;
  passCols_.resize(static_cast<std::size_t>(x1 - x0));
  passRows_.resize(static_cast<std::size_t>(y1 - y0));
  for (int i = x0; i < x1; ++i) passCols_[static_cast<std::size_t>(i - x0)] = i;
  for (int i = y0; i < y1; ++i) passRows_[static_cast<std::size_t>(i - y0)] = i;
  Filter(src, dst, axisX_, axisY_, add, passCols_, passRows_);
  const Box reached{x0, y0, x1, y1};
  if (dst.live.Empty()) {
    dst.live = reached;
  } else {
    dst.live = {std::min(dst.live.x0, x0), std::min(dst.live.y0, y0), std::max(dst.live.x1, x1),
                std::max(dst.live.y1, y1)};
  }
}

void SoftwareGlow::Run(const std::uint8_t* rgba, int width, int height, int levels, const GlowThreshold& threshold,
                       const Grid& grid) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  levels = std::max(levels, 1);
  levels_.resize(static_cast<std::size_t>(levels));
  for (int i = 0; i < levels; ++i) {
    Image& level = levels_[static_cast<std::size_t>(i)];
    level.width = std::max(1, width >> i);
    level.height = std::max(1, height >> i);
    level.rgb.resize(static_cast<std::size_t>(level.width) * level.height * kFloats);
    level.live = {};
  }

  // Keep the bright part. The glowing share depends only on the brightest channel, one of 256
  // values; below the knee nothing glows, which in most frames is most of the image.
  float share[256];
  int dim = 256;  // the brightest channels below this glow not at all
  for (int v = 255; v >= 0; --v) {
    share[v] = threshold.Contribution(static_cast<float>(v) / 255.0f) / 255.0f;
    if (share[v] > 0.0f && dim == v + 1) dim = v;
  }
  Image& first = levels_[0];
  Box live{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = rgba + static_cast<std::size_t>(y) * width * 4;
    float* o = &first.rgb[static_cast<std::size_t>(y) * width * kFloats];
    for (int x = 0; x < width; ++x, p += 4, o += kFloats) {
      const int brightest = std::max({p[0], p[1], p[2]});
      if (brightest < dim) {
        o[0] = o[1] = o[2] = o[3] = 0.0f;
        continue;
      }
      const float s = share[brightest];
      o[0] = std::min(p[0] * s, 1.0f);
      o[1] = std::min(p[1] * s, 1.0f);
      o[2] = std::min(p[2] * s, 1.0f);
      o[3] = 0.0f;
      live = {std::min(live.x0, x), std::min(live.y0, y), std::max(live.x1, x + 1), std::max(live.y1, y + 1)};
    }
  }
  first.live = live.Empty() ? Box{} : live;

  for (int i = 1; i < levels; ++i) {
    Pass(levels_[static_cast<std::size_t>(i - 1)], levels_[static_cast<std::size_t>(i)], kDown, false);
  }
  // Back up, adding each smaller level onto the larger one; the first level is done only where
  // the grid reads it, into a copy, so that the rest can follow if FirstLevel() asks.
  for (int i = levels - 2; i >= 1; --i) {
    Pass(levels_[static_cast<std::size_t>(i + 1)], levels_[static_cast<std::size_t>(i)], kUp, true);
  }

  // The grid's points in first-level texels: pixel p of the frame is at p x size / frame - 0.5.
  shape_ = grid;
  shape_.frameWidth = std::max(grid.frameWidth, 1);
  shape_.frameHeight = std::max(grid.frameHeight, 1);
  shape_.cell = std::max(grid.cell, 1);
  const float sx = static_cast<float>(width) / static_cast<float>(shape_.frameWidth);
  const float sy = static_cast<float>(height) / static_cast<float>(shape_.frameHeight);
  MakeAxis(gridX_, shape_.Columns(), width, kCentre, 1,
           [&](int c) { return static_cast<float>(shape_.X(c)) * sx - 0.5f; });
  MakeAxis(gridY_, shape_.Rows(), height, kCentre, 1,
           [&](int r) { return static_cast<float>(shape_.Y(r)) * sy - 0.5f; });
  firstLevelDone_ = levels == 1;
  const Image* glowing = &first;
  if (!firstLevelDone_) {
    // The first level's glow at the texels the grid reads: its bright part plus the second
    // level's tent, where that reaches.
    auto used = [](const Axis& axis, int from, int to, std::vector<int>& out) {
      out.clear();
      for (const Taps& t : axis) out.insert(out.end(), t.index, t.index + t.count);
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      out.erase(std::remove_if(out.begin(), out.end(), [&](int i) { return i < from || i >= to; }), out.end());
    };
    const Image& second = levels_[1];
    MakeAxis(axisX_, width, second.width, kUp, 2);
    MakeAxis(axisY_, height, second.height, kUp, 2);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!second.live.Empty()) {
      Reach(axisX_, second.live.x0, second.live.x1, x0, x1);
      Reach(axisY_, second.live.y0, second.live.y1, y0, y1);
    }
    near_.width = width;
    near_.height = height;
    near_.rgb.resize(first.rgb.size());
    used(gridX_, 0, width, cols_);
    used(gridY_, 0, height, rows_);
    for (int r : rows_) {
      for (int c : cols_) {
        const std::size_t at = (static_cast<std::size_t>(r) * width + c) * kFloats;
        std::copy_n(&first.rgb[at], kFloats, &near_.rgb[at]);
      }
    }
    near_.live = first.live;
    if (x0 < x1 && y0 < y1) {
      used(gridX_, x0, x1, passCols_);
      used(gridY_, y0, y1, passRows_);
      Filter(second, near_, axisX_, axisY_, true, passCols_, passRows_);
      near_.live = near_.live.Empty() ? Box{x0, y0, x1, y1}
                                      : Box{std::min(near_.live.x0, x0), std::min(near_.live.y0, y0),
                                            std::max(near_.live.x1, x1), std::max(near_.live.y1, y1)};
    }
    glowing = &near_;
  }
  grid_.width = shape_.Columns();
  grid_.height = shape_.Rows();
  grid_.rgb.assign(static_cast<std::size_t>(grid_.width) * grid_.height * kFloats, 0.0f);
  grid_.live = {};
  passCols_.resize(static_cast<std::size_t>(grid_.width));
  passRows_.resize(static_cast<std::size_t>(grid_.height));
  for (int i = 0; i < grid_.width; ++i) passCols_[static_cast<std::size_t>(i)] = i;
  for (int i = 0; i < grid_.height; ++i) passRows_[static_cast<std::size_t>(i)] = i;
  Filter(*glowing, grid_, gridX_, gridY_, false, passCols_, passRows_);
}

const std::vector<float>& SoftwareGlow::FirstLevel() {
  if (!firstLevelDone_ && levels_.size() >= 2) {
    Pass(levels_[1], levels_[0], kUp, true);
    firstLevelDone_ = true;
  }
  return levels_.empty() ? grid_.rgb : levels_[0].rgb;
}

}  // namespace desktop
