// Fuzz target for the store file reader. Every input is tried three ways:
//   1. as a whole store file: it is refused with a reason and no entries, or it is canonical
//      (encoding what was read gives back exactly the input);
//   2. resealed with a correct end line, so mutated entry lines get past the checksum and reach
//      the key and value parser, with the same expectations;
//   3. as a list of entries (length-prefixed keys, 4-byte values): encoding them must read back
//      the same entries, and a truncation or a one-bit flip of the encoding must be refused.
// A broken expectation aborts, which the fuzzer reports as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/StoreFile.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "store_fuzz: %s (%zu bytes): %s\n", what, text.size(),
               engine::EncodeStoreKey(text.substr(0, 200)).c_str());
  std::abort();
}

void CheckText(std::string_view text) {
  const engine::StoreDecodeResult r = engine::DecodeStoreText(text);
  if (!r.ok()) {
    if (!r.entries.empty()) Fail("a refused text left entries behind", text);
    return;
  }
  if (engine::EncodeStoreText(r.entries) != text) Fail("accepted a text that is not canonical", text);
}

std::string Resealed(std::string_view input) {
  std::string body;
  const std::string header = std::string(engine::kStoreHeader) + "\n";
  if (!input.starts_with(header)) body = header;
  body.append(input);
  if (body.back() != '\n') body.push_back('\n');
  // Drop an existing end line so the input's own entries are what gets sealed.
  const std::size_t last = body.rfind('\n', body.size() - 2);
  if (last != std::string::npos && std::string_view(body).substr(last + 1).starts_with("end ")) {
    body.resize(last + 1);
  }
  std::size_t lines = 0;
  for (char c : body) lines += c == '\n';
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", engine::StoreCrc32(body));
  return body + "end " + std::to_string(lines - 1) + " " + crc + "\n";
}

void CheckEntries(const std::uint8_t* data, std::size_t size) {
  engine::StoreEntries entries;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t len = data[i++];
    if (size - i < len + 4) break;
    std::string key(reinterpret_cast<const char*>(data + i), len);
    i += len;
    const std::uint32_t v = std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
                            std::uint32_t(data[i + 2]) << 16 | std::uint32_t(data[i + 3]) << 24;
    i += 4;
    entries[key] = static_cast<std::int32_t>(v);
  }
  const std::string text = engine::EncodeStoreText(entries);
  const engine::StoreDecodeResult r = engine::DecodeStoreText(text);
  if (!r.ok() || r.entries != entries) Fail("encoded entries did not read back", text);

  // A cut and a flipped bit at places chosen by the input.
  const std::size_t pick = size ? (std::size_t(data[0]) << 8 | data[size - 1]) : 0;
  if (engine::DecodeStoreText(std::string_view(text).substr(0, pick % text.size())).ok()) {
    Fail("a truncated store was accepted", text);
  }
  std::string flipped = text;
  flipped[pick % flipped.size()] ^= static_cast<char>(1 << (size % 8));
  if (engine::DecodeStoreText(flipped).ok()) Fail("a store with a flipped bit was accepted", flipped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckText(input);
  CheckText(Resealed(input));
  CheckEntries(data, size);
  return 0;
}
