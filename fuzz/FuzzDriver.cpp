// Stand-in for libFuzzer in ordinary builds: replays a corpus and then a fixed number of seeded
// random mutations of it through LLVMFuzzerTestOneInput. No coverage feedback, but fully
// deterministic, so a failure under ctest reproduces with the same command line.
//
// Usage: <target> [-runs=N] [-seed=N] [-max_len=N] <corpus folder or input file>...
//   -runs     mutated inputs after the corpus (default 4000; 0 replays the corpus only)
//   -seed     seed of the mutations (default 1)
//   -max_len  longest mutated input in bytes (default 4096)
// When an input crashes the target, it is written to fuzz-driver-crash in the current folder.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<std::uint8_t>;

// The input being run, for the crash handler.
const std::uint8_t* gCurrent = nullptr;
std::size_t gCurrentSize = 0;

void OnCrash(int sig) {
  const int fd = ::open("fuzz-driver-crash", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    if (gCurrent && gCurrentSize) (void)!::write(fd, gCurrent, gCurrentSize);
    ::close(fd);
  }
  static const char msg[] = "fuzz driver: crash; the input is in ./fuzz-driver-crash\n";
  (void)!::write(STDERR_FILENO, msg, sizeof msg - 1);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void RunOne(const Bytes& input) {
  // An exact-size heap copy, so that a read past the end is a real overflow for sanitizers.
  auto buf = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(input.size(), 1));
  std::copy(input.begin(), input.end(), buf.get());
  gCurrent = buf.get();
  gCurrentSize = input.size();
  LLVMFuzzerTestOneInput(buf.get(), input.size());
  gCurrent = nullptr;
  gCurrentSize = 0;
}

bool ReadFile(const std::filesystem::path& p, Bytes& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

class Mutator {
 public:
  Mutator(std::uint32_t seed, std::size_t maxLen) : rng_(seed), maxLen_(maxLen) {}

  std::size_t Below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  std::uint8_t SomeByte() {
    // Bytes that matter to text formats come up more often than the rest.
    static const char kSpecial[] = "\n=% -0123456789abcdefABCDEF{}[]\":,.";
    if (Below(2) == 0) return static_cast<std::uint8_t>(kSpecial[Below(sizeof kSpecial - 1)]);
    return static_cast<std::uint8_t>(Below(256));
  }

  Bytes Mutate(const Bytes& base, const std::vector<Bytes>& pool) {
    Bytes b = base;
    const std::size_t steps = 1 + Below(4);
    for (std::size_t s = 0; s < steps; ++s) Step(b, pool);
    if (b.size() > maxLen_) b.resize(maxLen_);
    return b;
  }

 private:
  void Step(Bytes& b, const std::vector<Bytes>& pool) {
    switch (Below(7)) {
      case 0:  // flip one bit
        if (!b.empty()) b[Below(b.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
      case 1:  // overwrite one byte
        if (!b.empty()) b[Below(b.size())] = SomeByte();
        break;
      case 2: {  // insert a few bytes
        const std::size_t at = Below(b.size() + 1);
        const std::size_t n = 1 + Below(4);
        for (std::size_t i = 0; i < n; ++i) b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), SomeByte());
        break;
      }
      case 3: {  // delete a range
        if (b.empty()) break;
        const std::size_t at = Below(b.size());
        const std::size_t n = 1 + Below(std::min<std::size_t>(b.size() - at, 16));
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
      case 4: {  // copy a range of the input to another place
        if (b.empty()) break;
        const std::size_t from = Below(b.size());
        const std::size_t n = 1 + Below(std::min<std::size_t>(b.size() - from, 32));
        const Bytes chunk(b.begin() + static_cast<std::ptrdiff_t>(from),
                          b.begin() + static_cast<std::ptrdiff_t>(from + n));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(Below(b.size() + 1)), chunk.begin(), chunk.end());
        break;
      }
      case 5: {  // splice: our head with the tail of another input
        const Bytes& other = pool[Below(pool.size())];
        const std::size_t head = Below(b.size() + 1);
        const std::size_t tail = Below(other.size() + 1);
        b.resize(head);
        b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(tail), other.end());
        break;
      }
      default:  // truncate
        b.resize(Below(b.size() + 1));
        break;
    }
  }

  std::mt19937 rng_;
  std::size_t maxLen_;
};

bool ParseFlag(const char* arg, const char* name, unsigned long& value) {
  const std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  char* end = nullptr;
  value = std::strtoul(arg + n + 1, &end, 10);
  if (end == arg + n + 1 || *end != '\0') {
    std::fprintf(stderr, "fuzz driver: bad value in %s\n", arg);
    std::exit(2);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long runs = 4000, seed = 1, maxLen = 4096;
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (ParseFlag(a, "-runs", runs) || ParseFlag(a, "-seed", seed) || ParseFlag(a, "-max_len", maxLen)) continue;
    if (a[0] == '-') {
      std::fprintf(stderr, "fuzz driver: unknown option %s\n", a);
      return 2;
    }
    paths.emplace_back(a);
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  std::vector<Bytes> corpus;
  for (const auto& p : paths) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      for (const auto& e : std::filesystem::directory_iterator(p, ec))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());  // directory order is not stable
    } else {
      files.push_back(p);
    }
    for (const auto& f : files) {
      Bytes b;
      if (!ReadFile(f, b)) {
        std::fprintf(stderr, "fuzz driver: cannot read %s\n", f.c_str());
        return 2;
      }
      corpus.push_back(std::move(b));
    }
  }

  std::signal(SIGABRT, OnCrash);
  std::signal(SIGSEGV, OnCrash);
  std::signal(SIGBUS, OnCrash);
  std::signal(SIGFPE, OnCrash);
  std::signal(SIGILL, OnCrash);

  RunOne({});
  for (const auto& b : corpus) RunOne(b);

  // Mutations build on earlier mutations now and then, so they can wander away from the seeds.
  std::vector<Bytes> pool = corpus;
  if (pool.empty()) pool.emplace_back();
  Mutator mutator(static_cast<std::uint32_t>(seed), maxLen);
  for (unsigned long i = 0; i < runs; ++i) {
    Bytes m = mutator.Mutate(pool[mutator.Below(pool.size())], pool);
    RunOne(m);
    if (mutator.Below(8) == 0) {
      if (pool.size() < 256) {
        pool.push_back(std::move(m));
      } else if (pool.size() > corpus.size()) {
        pool[corpus.size() + mutator.Below(pool.size() - corpus.size())] = std::move(m);
      }
    }
  }
  std::printf("fuzz driver: %zu corpus inputs and %lu mutations (seed %lu) ran without a crash\n", corpus.size(),
              runs, seed);
  return 0;
}
