#pragma once
// The Layer III frames of an MP3 file as they lie in it: where each one is, where its
// main-data area begins (after the side information) and where its main data begins: the bit
// reservoir lets a frame's data start in the unused end of the areas before its own. What a
// save needs to copy frames as they are and to put new ones between them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/mapped_file.h"
#include "audio/mp3_header.h"

namespace technik {

struct mp3_frame {
    std::size_t offset = 0;   // in the bytes read
    int main_at = 0;          // where the main-data area begins, from the frame's start
    int main_data_begin = 0;  // bytes of its main data that lie before its own area
    int main_bits = 0;        // bits of its main data, every granule and channel
    mp3_header header;

    int size() const { return header.size; }  // bytes, header included
    int area() const { return size() - main_at; }
    int main_bytes() const { return (main_bits + 7) / 8; }
};

struct mp3_frames {
    std::vector<unsigned char> bytes;  // the whole file
    std::size_t begin = 0;             // the first frame; before it the ID3v2 tags
    std::size_t end = 0;               // after the last frame; from here ID3v1 or APE tags (or
                                       // a frame cut short)
    std::optional<mp3_frame> info;     // the Xing, Info or VBRI frame, which holds no sound
    std::vector<mp3_frame> audio;  // never empty
    // Every audio frame has the same sample rate, and all or none carry CRCs; `constant`: and
    // the same bit rate; `one_mode`: and the same channel mode (songs joined into one may
    // change it between frames).
    bool uniform = true;
    bool constant = true;
    bool one_mode = true;

    // As the first audio frame says.
    bool mpeg1() const { return audio.front().header.mpeg1; }
    int kbps() const { return audio.front().header.kbps; }
    int samples_per_frame() const { return mpeg1() ? 1152 : 576; }
};

// The frames of a buffer, from the frame at `first` to the last one that follows on, also
// past something else between them (an ID3v2 tag, junk: it stays between them in `bytes`);
// none when no Layer III frame starts there. A frame cut short by the end of the file is
// none of them. Free-format frames are as long as the first one's distance to the next.
std::optional<mp3_frames> parse_mp3_frames(std::vector<unsigned char> bytes, std::size_t first);

// The frames of an MP3 file, after its ID3v2 tags; none when it cannot be read or holds none.
std::optional<mp3_frames> read_mp3_frames(const std::string& native_path);

// As parse_mp3_frames, leaving `bytes` empty; `passed` hears each place the parse reaches.
std::optional<mp3_frames> index_mp3_frames(std::span<const unsigned char> bytes, std::size_t first,
                                           const std::function<void(std::size_t)>& passed = {});

// As read_mp3_frames, the file's bytes mapped into `bytes` rather than read (and those the
// parse went by given back): a long song is not held in memory.
std::optional<mp3_frames> map_mp3_frames(const std::string& native_path, mapped_file& bytes);

// Where in a frame its Xing or Info tag begins; -1 when it has none.
int mp3_xing_at(const unsigned char* frame, const mp3_frame& f);

// The block type of each granule and channel of a frame, from its side information: 0 long,
// 1 start, 2 short, 3 stop. MPEG-2 and 2.5 frames have one granule.
struct mp3_blocks {
    int types[2][2] = {};  // [granule][channel]
    int granules = 2, channels = 2;
};
mp3_blocks mp3_block_types(const unsigned char* frame, const mp3_header& header);

// Whether the first granule of `after` may follow the last of `before`: each block's window
// overlaps the next one's with the same shape (a start block before short ones, a stop block
// after them). Frames of other channel counts join as they may.
bool mp3_blocks_join(const mp3_blocks& before, const mp3_blocks& after);

// Sets the main_data_begin of a frame with this header in its side information.
void set_main_data_begin(unsigned char* frame, const mp3_header& header, int value);

// The most main_data_begin can say: 511 bytes for MPEG-1, 255 for MPEG-2 and 2.5.
inline int most_main_data_begin(bool mpeg1) { return mpeg1 ? 511 : 255; }

}  // namespace technik
