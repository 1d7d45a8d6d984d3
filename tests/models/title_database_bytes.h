#pragma once
// The bytes of a local title database ("pdata"), made for tests from their records.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "models/local_title_database.h"

namespace orvix::test {

// The disc title, the count byte and the track titles of one record, each text ending with
// a zero byte.
inline std::string title_record(const std::string& title, int count, const std::vector<std::string>& tracks) {
    std::string bytes = title + '\0' + char(static_cast<signed char>(count));
    for (const auto& t : tracks) bytes += t + '\0';
    return bytes;
}

// A local title database of records by ascending disc id, scrambled as the reader expects.
inline std::string local_database(const std::vector<std::pair<std::uint32_t, std::string>>& records) {
    auto word = [](std::uint32_t w) {
        return std::string{char(w & 0xFF), char(w >> 8 & 0xFF), char(w >> 16 & 0xFF), char(w >> 24 & 0xFF)};
    };
    std::string index, area;
    const auto count = std::uint32_t(records.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        index += word(scramble_title_key(records[i].first, i));
        index += word(scramble_title_offset(std::uint32_t(area.size()), i));
        for (char c : records[i].second) area += char(scramble_title_byte(static_cast<unsigned char>(c), area.size()));
    }
    return word(count) + word(0) + word(0) + index + area;
}

}  // namespace orvix::test
