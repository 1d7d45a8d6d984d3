// Each row is compared from the left up to its first changed pixel and from the right down to
// its last one, and only the pixels between are converted: a row drawn anew costs little more
// than a plain conversion, a row drawn again the same costs one compare and no write.
#include "platform/pixel_rows.h"

#include <immintrin.h>

#include <algorithm>

namespace platform {

namespace {

// The changed pixels of a row, [first, last]; first == n when none changed.
struct span {
    int first, last;
};

std::uint32_t pixel(const unsigned char* bgr) { return bgr[0] | bgr[1] << 8 | std::uint32_t{bgr[2]} << 16; }

span update_row_plain(const unsigned char* src, std::uint32_t* dst, int n) {
    int first = 0;
    while (first < n && dst[first] == pixel(src + 3 * first)) ++first;
    if (first == n) return {n, n};
    int last = n - 1;
    while (dst[last] == pixel(src + 3 * last)) --last;
    for (int x = first; x <= last; ++x) dst[x] = pixel(src + 3 * x);
    return {first, last};
}

// Eight pixels (24 bytes) spread to eight words. The upper half is loaded from byte 8 so that
// nothing past the 24 bytes is read.
__attribute__((target("avx2"))) inline __m256i spread8(const unsigned char* src) {
    const __m256i order = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                           4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), order);
}

// One bit for each of the eight words at `dst` that differs from `v`.
__attribute__((target("avx2"))) inline unsigned differing8(__m256i v, const std::uint32_t* dst) {
    const __m256i same = _mm256_cmpeq_epi32(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)));
    return ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(same))) & 0xFF;
}

__attribute__((target("avx2"))) int first_change_avx2(const unsigned char* src, const std::uint32_t* dst, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8)
        if (unsigned d = differing8(spread8(src + 3 * x), dst + x)) return x + __builtin_ctz(d);
    while (x < n && dst[x] == pixel(src + 3 * x)) ++x;
    return x;
}

// The last changed pixel, given that pixel `first` changed.
__attribute__((target("avx2"))) int last_change_avx2(const unsigned char* src, const std::uint32_t* dst, int first,
                                                     int n) {
    int end = n;  // [end, n) is unchanged
    for (; end - 8 >= first; end -= 8)
        if (unsigned d = differing8(spread8(src + 3 * (end - 8)), dst + end - 8)) return end - 8 + 31 - __builtin_clz(d);
    while (dst[end - 1] == pixel(src + 3 * (end - 1))) --end;
    return end - 1;
}

__attribute__((target("avx2"))) void convert_avx2(const unsigned char* src, std::uint32_t* dst, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), spread8(src + 3 * x));
    for (; x < n; ++x) dst[x] = pixel(src + 3 * x);
}

__attribute__((target("avx2"))) span update_row_avx2(const unsigned char* src, std::uint32_t* dst, int n) {
    const int first = first_change_avx2(src, dst, n);
    if (first == n) return {n, n};
    const int last = last_change_avx2(src, dst, first, n);
    convert_avx2(src + 3 * first, dst + first, last - first + 1);
    return {first, last};
}

rect unite(const rect& a, const rect& b) {
    if (a.empty()) return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

using row_update = span (*)(const unsigned char* src, std::uint32_t* dst, int n);

rect update_rows(row_update update_row, const pixel_view& frame, std::uint32_t* image, int image_stride,
                 const rect& r) {
    rect changed;
    const int n = r.width();
    if (n <= 0) return changed;
    for (int y = r.top; y < r.bottom; ++y) {
        const unsigned char* src = frame.data + static_cast<std::ptrdiff_t>(y) * frame.stride + 3 * r.left;
        auto* dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(image) +
                                                     static_cast<std::ptrdiff_t>(y) * image_stride) +
                    r.left;
        const span s = update_row(src, dst, n);
        if (s.first < n) changed = unite(changed, {r.left + s.first, y, r.left + s.last + 1, y + 1});
    }
    return changed;
}

}  // namespace

rect update_rgb32(const pixel_view& frame, std::uint32_t* image, int image_stride, const rect& r) {
    static const row_update update_row = __builtin_cpu_supports("avx2") ? update_row_avx2 : update_row_plain;
    return update_rows(update_row, frame, image, image_stride, r);
}

rect detail::update_rgb32_plain(const pixel_view& frame, std::uint32_t* image, int image_stride, const rect& r) {
    return update_rows(update_row_plain, frame, image, image_stride, r);
}

}  // namespace platform
