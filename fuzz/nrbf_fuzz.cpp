// Fuzz target for the binary object stream reader and the layout files built on it. Every input
// is tried three ways:
//   1. as a whole stream: it is refused with a one-line message naming the source and an offset
//      inside the input, leaving an empty document, or it is read; then writing what was read
//      must succeed, read back as the same document, and write again to the same bytes;
//   2. as the records after a good header, so mutated records get past the header check, with
//      the same expectations; and as a layout file, which gives a layout or an error, not both;
//   3. as a layout (4 bytes a cell): its file must read back as the same cells, and a cut or a
//      changed element type at a place chosen by the input must be refused.
// A broken expectation aborts, which the fuzzer reports as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "constraints/Serializer.h"
#include "engine/Nrbf.h"

namespace {

using ByteVector = std::vector<std::uint8_t>;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "nrbf_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

void CheckStream(const ByteVector& input) {
  const engine::nrbf::ReadResult r = engine::nrbf::Read(input, "fuzz");
  if (!r.ok()) {
    if (!r.document.objects.empty() || !r.offsets.empty()) Fail("a refused stream left objects behind", r.error);
    if (r.error.rfind("fuzz: offset ", 0) != 0) Fail("a refusal does not name source and offset", r.error);
    const unsigned long offset = std::strtoul(r.error.c_str() + 13, nullptr, 10);
    if (offset > input.size()) Fail("a refusal names an offset past the input", r.error);
    if (r.error.find('\n') != std::string::npos) Fail("a refusal spans lines", r.error);
    return;
  }
  const engine::nrbf::WriteResult w = engine::nrbf::Write(r.document);
  if (!w.ok()) Fail("a stream that was read cannot be written", w.error);
  const engine::nrbf::ReadResult again = engine::nrbf::Read(w.bytes, "rewritten");
  if (!again.ok()) Fail("a written stream is refused", again.error);
  if (!(again.document == r.document)) Fail("a written stream reads back differently", "");
  if (engine::nrbf::Write(again.document).bytes != w.bytes) Fail("writing is not stable", "");
}

void CheckLayoutFile(const ByteVector& input) {
  const Serializer::LoadResult r = Serializer::Decode(input, "fuzz");
  if (r.data.has_value() == !r.error.empty()) Fail("a layout file gave both or neither of data and error", r.error);
  if (r.data && Serializer::Decode(Serializer::Encode(*r.data), "again").data != r.data) {
    Fail("a layout did not survive encoding", "");
  }
}

void CheckLayout(const std::uint8_t* data, std::size_t size) {
  std::vector<std::int32_t> cells;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    cells.push_back(static_cast<std::int32_t>(std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
                                              std::uint32_t(data[i + 2]) << 16 | std::uint32_t(data[i + 3]) << 24));
  }
  const ByteVector file = Serializer::Encode(cells);
  if (file.size() != 28 + 4 * cells.size()) Fail("a layout file has the wrong size", std::to_string(file.size()));
  const Serializer::LoadResult back = Serializer::Decode(file, "layout");
  if (!back.data || *back.data != cells) Fail("a layout did not read back", back.error);

  const std::size_t pick = size ? (std::size_t(data[0]) << 8 | data[size - 1]) : 0;
  const std::size_t cut = pick % file.size();
  if (Serializer::Decode(ByteVector(file.begin(), file.begin() + static_cast<long>(cut)), "cut").data) {
    Fail("a truncated layout file was accepted", std::to_string(cut));
  }
  ByteVector retyped = file;
  retyped[26] = static_cast<std::uint8_t>(pick % 2 ? 11 : 9);  // Single (a wrong root) or Int64 (unsupported)
  if (Serializer::Decode(retyped, "retyped").data) Fail("a layout file of another element type was accepted", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteVector input(data, data + size);
  CheckStream(input);
  // A good header: root id 1, header id -1, version 1.0.
  ByteVector body = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                     0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  if (size == 0 || data[0] != 0x00) {
    body.insert(body.end(), input.begin(), input.end());
    CheckStream(body);
  }
  CheckLayoutFile(input);
  CheckLayout(data, size);
  return 0;
}
