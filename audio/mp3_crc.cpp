/*
 * Computes a CRC-16 with polynomial 0x8005 from 0xFFFF, feeding each byte's bits from the top, and
 * stores it big-endian in frame bytes 4 and 5.
 */
#include "audio/mp3_crc.h"

namespace technik {
namespace {

void add_byte(std::uint16_t& crc, unsigned char byte) {
    for (int bit = 7; bit >= 0; --bit) {
        // The incoming bit is XORed with the register's top bit; when that gives 1, the polynomial
        // is applied after the shift.
        const bool top = ((crc >> 15) ^ (byte >> bit)) & 1;
        crc = static_cast<std::uint16_t>(crc << 1);
        if (top) crc ^= 0x8005;
    }
}

}  // namespace

std::uint16_t mp3_frame_crc(const unsigned char* frame, const mp3_frame& f) {
    std::uint16_t crc = 0xFFFF;
    add_byte(crc, frame[2]);
    add_byte(crc, frame[3]);
    // The side information lies after the header and the CRC itself.
    for (int at = 6; at < f.main_at; ++at) add_byte(crc, frame[at]);
    return crc;
}

void put_mp3_frame_crc(unsigned char* frame, const mp3_frame& f) {
    if (!f.header.crc) return;
    const std::uint16_t crc = mp3_frame_crc(frame, f);
    frame[4] = static_cast<unsigned char>(crc >> 8);
    frame[5] = static_cast<unsigned char>(crc & 0xFF);
}

}  // namespace technik
