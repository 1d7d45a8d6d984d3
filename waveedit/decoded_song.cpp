/*
 * Opens a song as a wave source. When the song cannot be opened as it stands and has a compressed
 * WAV format, it is decoded into a cache file instead. That file holds 16-bit PCM, followed by the
 * chunks kept from the song, and is then opened in place of the song. The returned pointer shares
 * ownership of the temporary, so the file lasts as long as any user of the source.
 */
#include "waveedit/decoded_song.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "platform/wave_file.h"
#include "waveedit/wave_file.h"

namespace orvix {
namespace {

// The song's sound as 16-bit PCM, with the chunks that say what the song is after it.
bool write_decoded(int fd, platform::wave_file& song, const std::string& kept) {
    const auto channels = static_cast<std::uint64_t>(song.channels());
    const std::uint64_t data_size = static_cast<std::uint64_t>(song.frames()) * channels * 2;
    // RIFF sizes are 32-bit, so the header, the samples and the kept chunks together must fit in 4
    // GiB.
    if (data_size + wav_header_size + kept.size() > 0xFFFFFFFFull) return false;
    wav_header header{};
    build_wav_header(header, static_cast<std::uint32_t>(data_size), song.channels(), song.rate(), 16);
    // The RIFF size also counts the kept chunks that follow the data.
    add_riff_extra(header, static_cast<std::uint32_t>(kept.size()));
    if (!platform::write_all(fd, header.data(), header.size())) return false;
    constexpr std::size_t block_frames = 65536;
    std::vector<std::int16_t> block(block_frames * channels);
    std::int64_t left = song.frames();
    while (left > 0) {
        const std::size_t n = song.read(block.data(), block_frames);
        // A decode that stops early fails the whole file.
        if (n == 0) return false;
        // Capped so that the samples written match the data size in the header.
        const std::size_t take = std::min<std::int64_t>(static_cast<std::int64_t>(n), left);
        if (!platform::write_all(fd, block.data(), take * channels * sizeof(std::int16_t))) return false;
        left -= static_cast<std::int64_t>(take);
    }
    return platform::write_all(fd, kept.data(), kept.size());
}

// The decoded file, kept as long as its source is used.
struct decoded_file {
    platform::pending_file part;
    std::shared_ptr<const wave_source_file> source;
};

std::shared_ptr<const wave_source_file> decoded(const std::string& path) {
    platform::wave_file song;
    const std::string native = platform::to_native(path);
    if (!song.open(native)) return nullptr;
    auto file = std::make_shared<decoded_file>();
    // Named after the song's own file name; with no slash, `npos + 1` is 0 and the whole name is
    // used.
    if (!file->part.open(platform::made_cache_folder() + "/" + native.substr(native.rfind('/') + 1), true) ||
        !write_decoded(file->part.descriptor(), song, read_kept_chunks(path)))
        return nullptr;
    file->source = wave_source_file::open(platform::open_regular_file(file->part.temporary()), true);
    if (!file->source) return nullptr;
    // The temporary goes with the last user of the source.
    return std::shared_ptr<const wave_source_file>(file, file->source.get());
}

}  // namespace

std::shared_ptr<const wave_source_file> open_song_source(const std::string& path) {
    if (auto own = wave_source_file::open(path)) return own;
    // Only a nonzero compressed format is decoded; any other song that cannot be opened gives
    // null.
    return compressed_wav_format(path) != 0 ? decoded(path) : nullptr;
}

}  // namespace orvix
