#include "history/record_files.h"

#include <cstring>

#include "base/arithmetic.h"

namespace vantomir {

void PutText(char* at, std::size_t width, std::string_view text) {
  std::size_t n = text.size() < width ? text.size() : width;
  std::memcpy(at, text.data(), n);
  std::memset(at + n, ' ', width - n);
}

std::string EncodeHeader(const HeaderFields& header) {
  std::string bytes(kEchoFiles.historyLength, '\0');
  record_bytes::PutInt16(&bytes[record_bytes::kHeaderMonth], header.month);
  record_bytes::PutInt16(&bytes[record_bytes::kHeaderDay], header.day);
  record_bytes::PutSingle(&bytes[record_bytes::kHeaderYear], header.year);
  return bytes;
}

void PutFirstDay(const RecordLayout& layout, char* r, std::int16_t firstDay) {
  record_bytes::PutInt16(r + layout.dayLength, firstDay);
}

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
