/*
 * Gathers, as compile-time C strings, the skin control and bitmap names that the code refers to.
 * Each constant's value is spelt exactly like its identifier, so a search for either form finds
 * every use. Being inline constexpr, each name has one definition shared by all translation units
 * that include the header. The values are plain char pointers: comparing two of them with ==
 * compares addresses, not text, so a comparison with a name read from elsewhere needs a string
 * comparison.
 */
#pragma once
// The names of skin controls and bitmaps that the program itself addresses. Everything else
// the skin names only in its own database files and scripts; a skin that renames one of
// these breaks the code that uses it, so they are gathered here, spelt as in the database.
namespace orvix::skin {

// The command hub and the scripts it drives.
inline constexpr const char* PC_PlayerCommand = "PC_PlayerCommand";
inline constexpr const char* PY_Player = "PY_Player";
inline constexpr const char* PY_Options = "PY_Options";
inline constexpr const char* PY_Grabber = "PY_Grabber";
inline constexpr const char* PY_BurnSzene = "PY_BurnSzene";
inline constexpr const char* PY_BurnModel = "PY_BurnModel";
inline constexpr const char* PY_BurnAudioModel = "PY_BurnAudioModel";
inline constexpr const char* PY_EditSzene = "PY_EditSzene";
inline constexpr const char* PY_FadeSzene = "PY_FadeSzene";
inline constexpr const char* PY_SzeneSwitcher = "PY_SzeneSwitcher";
inline constexpr const char* T_Texte = "T_Texte";
inline constexpr const char* O_General = "O_General";
inline constexpr const char* O_SoundControl = "O_SoundControl";
inline constexpr const char* SC_Sound = "SC_Sound";

// Windows, scenes and dialogs.
inline constexpr const char* W_MainScreen = "W_MainScreen";
inline constexpr const char* W_Explorer = "W_Explorer";
inline constexpr const char* W_Grab = "W_Grab";
inline constexpr const char* W_Burn = "W_Burn";
inline constexpr const char* W_Dialog = "W_Dialog";
inline constexpr const char* W_QuickTip = "W_QuickTip";
inline constexpr const char* SM_Main = "SM_Main";
inline constexpr const char* S_Main = "S_Main";
inline constexpr const char* S_Edit = "S_Edit";
inline constexpr const char* S_Animation = "S_Animation";
inline constexpr const char* S_MiniAnimation = "S_MiniAnimation";
inline constexpr const char* S_Dialog = "S_Dialog";
inline constexpr const char* S_PictureBox = "S_PictureBox";
inline constexpr const char* S_Progress = "S_Progress";
inline constexpr const char* S_QuickTip = "S_QuickTip";
inline constexpr const char* D_Dialog = "D_Dialog";
inline constexpr const char* P_Progress = "P_Progress";
inline constexpr const char* TO_QuickTip = "TO_QuickTip";
inline constexpr const char* TE_TextEdit = "TE_TextEdit";
inline constexpr const char* AX_Image = "AX_Image";
inline constexpr const char* A_WaveVisual = "A_WaveVisual";
inline constexpr const char* DND_MP3Player = "DND_MP3Player";
inline constexpr const char* DND_Burn = "DND_Burn";

// Window movers and sizers with rules of their own.
inline constexpr const char* WM_001 = "WM_001";
inline constexpr const char* WM_ORVIX = "WM_ORVIX";
inline constexpr const char* WM_Brindle = "WM_Brindle";
inline constexpr const char* WM_Explorer = "WM_Explorer";
inline constexpr const char* WM_Frame = "WM_Frame";
inline constexpr const char* WM_ExchangeMover = "WM_ExchangeMover";
inline constexpr const char* BM_LeftUpCorner = "BM_LeftUpCorner";

// Trees and listers.
inline constexpr const char* C_Archiv = "C_Archiv";
inline constexpr const char* C_Playlist = "C_Playlist";
inline constexpr const char* C_Explorer = "C_Explorer";
inline constexpr const char* C_PlaylistTree = "C_PlaylistTree";
inline constexpr const char* C_ArchivLister = "C_ArchivLister";
inline constexpr const char* C_ExplorerLister = "C_ExplorerLister";
inline constexpr const char* C_PlaylistLister = "C_PlaylistLister";
inline constexpr const char* C_PlaylistFileLister = "C_PlaylistFileLister";

// Buttons, bars and sliders.
inline constexpr const char* B_Play = "B_Play";
inline constexpr const char* B_Pause = "B_Pause";
inline constexpr const char* B_Back = "B_Back";
inline constexpr const char* B_Forward = "B_Forward";
inline constexpr const char* B_RECORD = "B_RECORD";
inline constexpr const char* B_Lock = "B_Lock";
inline constexpr const char* B_Minimize = "B_Minimize";
inline constexpr const char* B_Maximize = "B_Maximize";
inline constexpr const char* B_KIV_TASK_BUTTON = "B_KIV_TASK_BUTTON";
inline constexpr const char* B_Files = "B_Files";
inline constexpr const char* B_MusicFiles = "B_MusicFiles";
inline constexpr const char* B_Playlist = "B_Playlist";
inline constexpr const char* B_NewList = "B_NewList";
inline constexpr const char* B_SaveList = "B_SaveList";
inline constexpr const char* B_Audio = "B_Audio";
inline constexpr const char* B_CDRom = "B_CDRom";
inline constexpr const char* B_PicAdd = "B_PicAdd";
inline constexpr const char* B_PASTE = "B_PASTE";
inline constexpr const char* BBAR_Outlook = "BBAR_Outlook";
inline constexpr const char* MBM_POSITION = "MBM_POSITION";
inline constexpr const char* MBM_Volume = "MBM_Volume";
inline constexpr const char* MBM_VOLUMELISTER = "MBM_VOLUMELISTER";
inline constexpr const char* SS_Equalizer = "SS_Equalizer";

// Bitmaps that show a text.
inline constexpr const char* TO_Title = "TO_Title";
inline constexpr const char* TO_Time = "TO_Time";
inline constexpr const char* BM_Playlist = "BM_Playlist";
inline constexpr const char* BM_TimeList = "BM_TimeList";
inline constexpr const char* BM_NOTHING = "BM_NOTHING";
inline constexpr const char* BM_FIELDANIMATOR = "BM_FIELDANIMATOR";
inline constexpr const char* BM_CommentField = "BM_CommentField";
inline constexpr const char* BM_LANGUAGE_BUTTON_P = "BM_LANGUAGE_BUTTON_P";

// The lock button's faces (active, released, pressed).
inline constexpr const char* BM_Lock_A = "BM_Lock_A";
inline constexpr const char* BM_Lock_R = "BM_Lock_R";
inline constexpr const char* BM_Lock_P = "BM_Lock_P";
// The UnLock faces repeat the Lock suffixes _A, _R and _P, so both button states come as one set
// of three faces each.
inline constexpr const char* BM_UnLock_A = "BM_UnLock_A";
inline constexpr const char* BM_UnLock_R = "BM_UnLock_R";
inline constexpr const char* BM_UnLock_P = "BM_UnLock_P";

// Icons of tree nodes, list rows and drags.
inline constexpr const char* BM_FILE = "BM_FILE";
inline constexpr const char* BM_MP3 = "BM_MP3";
// The _FADE names exist only for the MP3 and WAV icons, each beside its plain form.
inline constexpr const char* BM_MP3_FADE = "BM_MP3_FADE";
inline constexpr const char* BM_WAV = "BM_WAV";
inline constexpr const char* BM_WAV_FADE = "BM_WAV_FADE";
inline constexpr const char* BM_CDDA = "BM_CDDA";
inline constexpr const char* BM_CDROM = "BM_CDROM";
inline constexpr const char* BM_DRIVE = "BM_DRIVE";
inline constexpr const char* BM_NETWORK = "BM_NETWORK";
inline constexpr const char* BM_MULTI = "BM_MULTI";
inline constexpr const char* BM_NOP = "BM_NOP";
inline constexpr const char* BM_CHECKED = "BM_CHECKED";
inline constexpr const char* BM_UNCHECKED = "BM_UNCHECKED";
inline constexpr const char* BM_MUSIC_PLAYLIST = "BM_MUSIC_PLAYLIST";
inline constexpr const char* BM_FOLDER = "BM_FOLDER";
// Each folder kind (plain, archive, playlist) has a closed and an OPEN bitmap; a new folder kind
// needs both names.
inline constexpr const char* BM_FOLDER_OPEN = "BM_FOLDER_OPEN";
inline constexpr const char* BM_FOLDER_ARCHIV = "BM_FOLDER_ARCHIV";
inline constexpr const char* BM_FOLDER_OPEN_ARCHIV = "BM_FOLDER_OPEN_ARCHIV";
inline constexpr const char* BM_FOLDER_PLAYLIST = "BM_FOLDER_PLAYLIST";
inline constexpr const char* BM_FOLDER_OPEN_PLAYLIST = "BM_FOLDER_OPEN_PLAYLIST";
// One plus and minus pair for each of the Explorer, Archiv and Playlist kinds, matching the three
// trees listed above.
inline constexpr const char* BM_PLUS_EXPLORER = "BM_PLUS_EXPLORER";
inline constexpr const char* BM_MINUS_EXPLORER = "BM_MINUS_EXPLORER";
inline constexpr const char* BM_PLUS_ARCHIV = "BM_PLUS_ARCHIV";
inline constexpr const char* BM_MINUS_ARCHIV = "BM_MINUS_ARCHIV";
inline constexpr const char* BM_PLUS_PLAYLIST = "BM_PLUS_PLAYLIST";
inline constexpr const char* BM_MINUS_PLAYLIST = "BM_MINUS_PLAYLIST";

}  // namespace orvix::skin
