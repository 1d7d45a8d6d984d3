# Sound for the engine stand-in: decoding WAV and MP3 (libmpg123) and the output (ALSA
# "default" or silent) with the file writers (WAV, and MP3 through libmp3lame), and CD tracks.
# The decoder also measures song lengths for the companion library.
pkg_check_modules(ORVIX_MPG123 REQUIRED IMPORTED_TARGET GLOBAL libmpg123)
add_library(audio_decode STATIC audio_source.cpp mp3_format.cpp mp3_header.cpp mp3_sync.cpp mp3_frames.cpp mapped_file.cpp mp3_crc.cpp mp3_info_tag.cpp mp3_vbri.cpp mp3_frame_places.cpp id3v2_length.cpp)
target_link_libraries(audio_decode PUBLIC platform_sound platform_memory PRIVATE PkgConfig::ORVIX_MPG123 platform_fs)

# Audio-CD tracks as songs: devices and disc images, or a simulated drive's WAV files.
add_library(audio_cd STATIC cd_track_source.cpp)
target_link_libraries(audio_cd PUBLIC audio_decode platform_cd_audio)

pkg_check_modules(ORVIX_ENGINE_ALSA REQUIRED IMPORTED_TARGET alsa)
# The capture output writes its WAV file through libsndfile.
pkg_check_modules(ORVIX_CAPTURE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# Words for a user's box that the engine makes and the player puts in its language.
add_library(audio_carried_words STATIC carried_words.cpp)
add_library(audio_output STATIC audio_output.cpp audio_writer.cpp mp3_encoder.cpp mp3_reservoir.cpp mp3_splice.cpp mp3_splice_found.cpp mp3_save_plan.cpp mp3_splice_encode.cpp mp3_splice_fit.cpp mp3_splice_assembly.cpp mp3_splice_check.cpp held_sound.cpp mp3_run_splice.cpp sound_runs.cpp edit_edges.cpp song_form.cpp sound_within.cpp sound_effects.cpp wave_effects.cpp)
target_link_libraries(audio_output PRIVATE audio_decode audio_carried_words PkgConfig::ORVIX_ENGINE_ALSA PkgConfig::ORVIX_CAPTURE_SNDFILE mp3lame
  PkgConfig::ORVIX_MPG123 platform_fs platform_wave)
