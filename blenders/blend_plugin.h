#pragma once
// The seven entry points every blend plug-in exports, undecorated. Pictures are 24-bit
// blue-green-red, rows top-down, each row padded to a multiple of 4 bytes; the caller owns
// them from SetSource0 until End.
#include <cstdint>

#define ORVIX_BLEND_EXPORT extern "C" __attribute__((visibility("default")))

ORVIX_BLEND_EXPORT void SetParam(const char* name, std::int32_t value);
ORVIX_BLEND_EXPORT void SetSource0(std::uint8_t* pixels, std::int32_t width, std::int32_t height);
ORVIX_BLEND_EXPORT void SetSource1(std::uint8_t* pixels, std::int32_t width, std::int32_t height);
ORVIX_BLEND_EXPORT void SetDestination(std::uint8_t* pixels, std::int32_t width, std::int32_t height);
ORVIX_BLEND_EXPORT void Begin();
// Writes the picture for t seconds after the start; 0 when the blend is over.
ORVIX_BLEND_EXPORT std::int32_t Blend(float t);
ORVIX_BLEND_EXPORT void End();
