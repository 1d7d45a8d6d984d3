// Construction of the player's command hub: the 68 commands in their binding order, the search
// past missing songs, and the timer's command event.
#include "playback/player_command.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "framework/class_registry.h"

namespace orvix {

// Binds each command name the skins and scripts write to the member that handles it. Burn, CDCalc,
// Record and Shuffle are bound to the base class's accept_action rather than to a member of this
// class.
PlayerCommand::PlayerCommand() {
    bind("AddToList", &PlayerCommand::AddToList);
    bind("InfoAddToList", &PlayerCommand::InfoAddToList);
    bind("Copy", &PlayerCommand::Copy);
    bind("Move", &PlayerCommand::Move);
    bind("Delete", &PlayerCommand::Delete);
    bind("Rename", &PlayerCommand::Rename);
    bind("NewFolder", &PlayerCommand::NewFolder);
    bind("NewSubFolder", &PlayerCommand::NewSubFolder);
    bind("NewPlaylist", &PlayerCommand::NewPlaylist);
    bind("Play", &PlayerCommand::Play);
    bind("PlayModel", &PlayerCommand::PlayModel);
    bind("PlayList", &PlayerCommand::PlayList);
    bind("PlaySingle", &PlayerCommand::PlaySingle);
    bind("PlayShell", &PlayerCommand::PlayShell);
    bind("Stop", &PlayerCommand::Stop);
    bind("Seek", &PlayerCommand::Seek);
    bind("Grab", &PlayerCommand::Grab);
    bind("GrabWav", &PlayerCommand::GrabWav);
    bind("GrabMp3", &PlayerCommand::GrabMp3);
    bind("Encode", &PlayerCommand::Encode);
    bind("Decode", &PlayerCommand::Decode);
    bind("EncodeFile", &PlayerCommand::EncodeFile);
    bind("DecodeFile", &PlayerCommand::DecodeFile);
    bind("DecodeSavedFile", &PlayerCommand::DecodeSavedFile);
    bind("Burn", &control::accept_action);
    bind("BurnIso", &PlayerCommand::BurnIso);
    bind("BurnAudio", &PlayerCommand::BurnAudio);
    bind("CDCopy", &PlayerCommand::CDCopy);
    bind("CDCalc", &control::accept_action);
    bind("SetVolume", &PlayerCommand::SetVolume);
    bind("SetPitch", &PlayerCommand::SetPitch);
    bind("SetJog", &PlayerCommand::SetJog);
    bind("ResetJog", &PlayerCommand::ResetJog);
    bind("Cancel", &PlayerCommand::Cancel);
    bind("ResetPlaylist", &PlayerCommand::ResetPlaylist);
    bind("SavePlaylist", &PlayerCommand::SavePlaylist);
    bind("CheckSavePlaylist", &PlayerCommand::CheckSavePlaylist);
    bind("ShowPictureList", &PlayerCommand::ShowPictureList);
    bind("AddPicture", &PlayerCommand::AddPicture);
    bind("ResetPicture", &PlayerCommand::ResetPicture);
    bind("SetArchiv", &PlayerCommand::SetArchiv);
    bind("SetPlaylistArchiv", &PlayerCommand::SetPlaylistArchiv);
    bind("PlaySong", &PlayerCommand::PlaySong);
    bind("NextSong", &PlayerCommand::NextSong);
    bind("PrevSong", &PlayerCommand::PrevSong);
    bind("Pause", &PlayerCommand::Pause);
    bind("Record", &control::accept_action);
    bind("Engine", &PlayerCommand::Engine);
    bind("SwitchAnimation", &PlayerCommand::SwitchAnimation);
    bind("SetWriterFormat", &PlayerCommand::SetWriterFormat);
    bind("ArchivSize", &PlayerCommand::ArchivSize);
    bind("Shutdown", &PlayerCommand::Shutdown);
    bind("SetLanguage", &PlayerCommand::SetLanguage);
    bind("NextLanguage", &PlayerCommand::NextLanguage);
    bind("PrevLanguage", &PlayerCommand::PrevLanguage);
    bind("Register", &PlayerCommand::Register);
    bind("SwitchQuickTips", &PlayerCommand::SwitchQuickTips);
    bind("SwitchAlwaysOnTop", &PlayerCommand::SwitchAlwaysOnTop);
    bind("SwitchLock", &PlayerCommand::SwitchLock);
    bind("Shuffle", &control::accept_action);
    bind("BuildShuffle", &PlayerCommand::BuildShuffle);
    bind("StartRadio", &PlayerCommand::StartRadio);
    bind("ResetRadio", &PlayerCommand::ResetRadio);
    bind("GetSongFokus", &PlayerCommand::GetSongFokus);
    bind("Restart", &PlayerCommand::Restart);
    bind("SeekBack", &PlayerCommand::SeekBack);
    bind("SeekForward", &PlayerCommand::SeekForward);
    bind("WaveEdit", &PlayerCommand::WaveEdit);
    bind("StopProgressAction", &PlayerCommand::StopProgressAction);
    bind("SkipMissing", &PlayerCommand::SkipMissing);
    // Set after the bindings: events of the commandevent type are routed to on_command rather than
    // to a bound command name.
    set_handler(base::type_of<base::commandevent>(), &PlayerCommand::on_command);
    // Points tick_need at wants_ticks. The static_cast converts the pointer to a PlayerCommand
    // member into the base's tick_query member-pointer type.
    tick_need = static_cast<tick_query>(&PlayerCommand::wants_ticks);
}

std::string PlayerCommand::digits_only(const std::string& text) {
    // Read as a number so that leading zeros go; saturate rather than overflow on long runs.
    std::uint64_t number = 0;
    // Tracks whether any digit was seen at all, so a text with none gives "0". Characters that are
    // not digits are skipped, so "1a2" reads as 12 and "007" as 7.
    bool any = false;
    for (unsigned char c : text) {
        if (!std::isdigit(c)) continue;
        any = true;
        // Once the number passes 0xFFFFFFFF, later digits are ignored. It only multiplies while it
        // is at most that value, so it stays far below the 64-bit limit. Example: "99999999999"
        // stops growing after ten digits at 9999999999.
        number = number > 0xFFFFFFFFull ? number : number * 10 + (c - '0');
    }
    if (!any) return "0";
    // Clamps to 0x7FFFFFFF, so the 9999999999 from the example above comes out as "2147483647".
    return std::to_string(number > 0x7FFFFFFFull ? 0x7FFFFFFFull : number);
}

std::string PlayerCommand::track_number(const std::string& text) {
    // A disc title may hold digits of its own ("E:\(Song 2)Track05.cda"): the number is the
    // one after "Track", else the one after the bracketed title ("E:\(Intro)7").
    std::string lower = text;
    // A lowercase copy gives a case-insensitive match on "Track". The transform works byte by
    // byte, so its indexes stay valid in `text`.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Walks the occurrences from last to first. A hit at 0 ends the loop instead of computing at -
    // 1, which would wrap around. An occurrence not followed by a digit, such as a title word,
    // moves on to the one before it.
    for (auto at = lower.rfind("track"); at != std::string::npos;
         at = at == 0 ? std::string::npos : lower.rfind("track", at - 1)) {
        // 5 is the length of "track": the index of the first character after the word.
        const std::size_t digits = at + 5;
        if (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
            const auto end = text.find_first_not_of("0123456789", digits);
            // Takes only the digit run directly after the word. Example: "Track05.cda" gives "05",
            // which becomes "5", and the ".cda" is not read.
            return digits_only(text.substr(digits, end == std::string::npos ? std::string::npos : end - digits));
        }
    }
    // No "track" followed by a digit: the digits after the last ')' are read, so "E:\(Intro)7"
    // gives "7". Without a bracket, every digit of the whole text is read.
    const auto bracket = text.rfind(')');
    return digits_only(bracket == std::string::npos ? text : text.substr(bracket + 1));
}

}  // namespace orvix

ORVIX_REGISTER_CONTROL_CLASS("PlayerCommand", orvix::PlayerCommand);
