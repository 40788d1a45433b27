// An independent MT19937 (Matsumoto and Nishimura, 1998, with the 2002
// initialisation), seeded the way GSL seeds gsl_rng_mt19937 (seed 0 means
// 4357), and the reduction gsl_rng_uniform_int applies to a 32-bit stream.
// The tests replay the generator's stream with it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class ReferenceMt19937 {
 public:
  explicit ReferenceMt19937(std::uint32_t seed) {
    if (seed == 0) seed = 4357;
    state_[0] = seed;
    for (int i = 1; i < kN; ++i)
      state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    index_ = kN;
  }

  std::uint32_t Next() {
    if (index_ >= kN) Regenerate();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

  // Uniform integer in 0..m-1: the stream divided by floor((2^32 - 1) / m),
  // quotients of m or more rejected.
  std::uint32_t Uniform(std::uint32_t m) {
    const std::uint32_t scale = 0xffffffffu / m;
    std::uint32_t k;
    do {
      k = Next() / scale;
    } while (k >= m);
    return k;
  }

 private:
  static constexpr int kN = 624;
  static constexpr int kM = 397;
  void Regenerate() {
    for (int i = 0; i < kN; ++i) {
      std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % kN] & 0x7fffffffu);
      state_[i] = state_[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    }
    index_ = 0;
  }
  std::uint32_t state_[kN];
  int index_;
};

// The lists replayed from the reference stream, written from the rules the
// generators follow (not from their code).
namespace replay {

inline std::vector<int> Permutation(ReferenceMt19937& g, int n) {
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = i + 1;
  for (int i = 0; i + 1 < n; ++i) {
    int j = i + static_cast<int>(g.Uniform(static_cast<std::uint32_t>(n - i)));
    int t = v[i];
    v[i] = v[j];
    v[j] = t;
  }
  return v;
}

inline std::vector<int> Bootstrap(ReferenceMt19937& g, int n) {
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = 1 + static_cast<int>(g.Uniform(static_cast<std::uint32_t>(n)));
  return v;
}

// Restricted permutation by groups: mode 1 within groups, 2 whole groups of
// equal size exchanged, 3 both.
inline std::vector<int> Nested(ReferenceMt19937& g, const std::vector<int>& labels, int mode) {
  const int n = static_cast<int>(labels.size());
  std::vector<int> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out[i] = i + 1;
  if (mode < 1 || mode > 3) return out;
  std::map<int, std::vector<int>> members;  // label -> 0-based positions, ascending
  for (int i = 0; i < n; ++i) members[labels[i]].push_back(i);
  if (mode != 2) {
    for (auto& [label, pos] : members) {
      std::vector<int> pi = Permutation(g, static_cast<int>(pos.size()));
      for (size_t j = 0; j < pos.size(); ++j) out[pos[j]] = pos[pi[j] - 1] + 1;
    }
  }
  size_t common = members.begin() == members.end() ? 0 : members.begin()->second.size();
  for (auto& [label, pos] : members)
    if (pos.size() != common) return out;
  if (mode == 1) return out;
  std::vector<std::vector<int>> groups, values;
  for (auto& [label, pos] : members) {
    groups.push_back(pos);
    std::vector<int> v;
    for (int p : pos) v.push_back(out[p]);
    values.push_back(v);
  }
  std::vector<int> sigma = Permutation(g, static_cast<int>(groups.size()));
  for (size_t G = 0; G < groups.size(); ++G)
    for (size_t t = 0; t < groups[G].size(); ++t) out[groups[G][t]] = values[sigma[G] - 1][t];
  return out;
}

}  // namespace replay
