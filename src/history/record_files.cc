#include "history/record_files.h"

#include <bit>
#include <cstring>

#include "log/arithmetic.h"

namespace vantomir {

namespace {

template <typename Unsigned>
void PutLittle(char* at, Unsigned value) {
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    at[i] = static_cast<char>(static_cast<unsigned char>(value & 0xFFu));
    value = static_cast<Unsigned>(value >> 8);
  }
}

template <typename Unsigned>
Unsigned GetLittle(const char* at) {
  Unsigned value = 0;
  for (std::size_t i = sizeof(Unsigned); i-- > 0;) {
    value = static_cast<Unsigned>((value << 8) | static_cast<unsigned char>(at[i]));
  }
  return value;
}

}  // namespace

void PutInt16(char* at, std::int16_t value) { PutLittle(at, static_cast<std::uint16_t>(value)); }
void PutSingle(char* at, float value) { PutLittle(at, std::bit_cast<std::uint32_t>(value)); }
void PutDouble(char* at, double value) { PutLittle(at, std::bit_cast<std::uint64_t>(value)); }

void PutText(char* at, std::size_t width, std::string_view text) {
  std::size_t n = text.size() < width ? text.size() : width;
  std::memcpy(at, text.data(), n);
  std::memset(at + n, ' ', width - n);
}

std::int16_t GetInt16(const char* at) { return static_cast<std::int16_t>(GetLittle<std::uint16_t>(at)); }
float GetSingle(const char* at) { return std::bit_cast<float>(GetLittle<std::uint32_t>(at)); }
double GetDouble(const char* at) { return std::bit_cast<double>(GetLittle<std::uint64_t>(at)); }

std::size_t RecordCount(std::size_t length, std::size_t recordLength) {
  return static_cast<std::size_t>(RoundHalfEven(static_cast<double>(length) / static_cast<double>(recordLength)));
}

std::string ReadRecord(std::string_view image, std::size_t n, std::size_t recordLength) {
  std::string record(recordLength, '\0');
  std::size_t start = (n - 1) * recordLength;
  if (start < image.size()) {
    std::size_t held = image.size() - start < recordLength ? image.size() - start : recordLength;
    std::memcpy(record.data(), image.data() + start, held);
  }
  return record;
}

std::string WholeRecords(std::string_view image, std::size_t recordLength) {
  std::size_t bytes = RecordCount(image.size(), recordLength) * recordLength;
  std::string whole(image.substr(0, bytes < image.size() ? bytes : image.size()));
  whole.resize(bytes, '\0');
  return whole;
}

}  // namespace vantomir
