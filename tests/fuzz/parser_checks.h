#pragma once
// The checks of the parser fuzz targets: each takes arbitrary bytes, runs its parser in the
// working directory and aborts when the parser breaks a promise.
#include <cstddef>
#include <cstdint>

namespace orvix::test {

// The HTTP response head and the body framing behind it.
void check_http_head_input(const std::uint8_t* data, std::size_t size);
// The engine's job text.
void check_job_text_input(const std::uint8_t* data, std::size_t size);
// The visualisation's colour table.
void check_color_table_input(const std::uint8_t* data, std::size_t size);
// A simulated drive's "toc.txt".
void check_cd_toc_input(const std::uint8_t* data, std::size_t size);
// A visualisation record file.
void check_record_input(const std::uint8_t* data, std::size_t size);
// The registry store file.
void check_registry_store_input(const std::uint8_t* data, std::size_t size);
// The language's text table ("texte.txt").
void check_language_texts_input(const std::uint8_t* data, std::size_t size);
// The equalizer curve text.
void check_curve_input(const std::uint8_t* data, std::size_t size);
// The rows a script hands the scripted lister's model.
void check_scripted_rows_input(const std::uint8_t* data, std::size_t size);
// A ".pcd" file of persistent values.
void check_pcd_input(const std::uint8_t* data, std::size_t size);
// A visualisation film: the song's title and the engine's sample ring into an AVI file.
void check_film_input(const std::uint8_t* data, std::size_t size);
// A static or animated cursor file.
void check_cursor_file_input(const std::uint8_t* data, std::size_t size);
// The engine status text, parsed and through the status channel.
void check_engine_status_input(const std::uint8_t* data, std::size_t size);
// A command-channel request block, unpacked and dispatched by the commander.
void check_ipc_request_input(const std::uint8_t* data, std::size_t size);
// The first line of the update's version file.
void check_update_version_input(const std::uint8_t* data, std::size_t size);
// The desktop's "user-dirs.dirs".
void check_user_dirs_input(const std::uint8_t* data, std::size_t size);
// A sound file as the decoder and the companion's length measure open it (MP3 or WAV).
void check_mp3_input(const std::uint8_t* data, std::size_t size);
// A disc image (cue sheet, cdrdao toc, Nero image) read through libcdio.
void check_cd_image_input(const std::uint8_t* data, std::size_t size);
// The remembered desktop links ("desktop-links").
void check_desktop_links_input(const std::uint8_t* data, std::size_t size);
// The hand-over file "play" a second start leaves for the running instance.
void check_hand_over_input(const std::uint8_t* data, std::size_t size);
// The engine's burn list, burned by a simulated burn.
void check_burn_list_input(const std::uint8_t* data, std::size_t size);
// A packet to this process's window socket.
void check_window_packet_input(const std::uint8_t* data, std::size_t size);

}  // namespace orvix::test
