#pragma once
// What the drawn open, save and folder dialogs browse: the current folder (Windows form, or
// the drive list), its rows (".." first, then folders, then the files the filter lets
// through), and the resolution of a name the user typed.
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace orvix {

enum class dialog_row_kind { up, drive, folder, file };

struct dialog_row {
    std::string label;  // what the list shows
    std::string path;   // the Windows-form path it stands for (a drive: its root, "C:\")
    dialog_row_kind kind = dialog_row_kind::file;
};

// Whether a file name matches one of the ";"-separated wildcard patterns ("*.mp3;*.wav"),
// without regard to case. "*.*" matches every name, as users of the classic dialogs expect.
bool matches_filter(const std::string& name, const std::string& patterns);

class file_dialog_browser {
public:
    file_dialog_browser(platform::dialog_kind kind, std::vector<platform::file_filter> filters, int filter_index);

    // Lists a folder ("" is the drive list); false, with nothing changed, when it cannot be read.
    bool open(const std::string& folder);
    // The folder above; from a drive's root, the drive list.
    std::string parent() const;
    // Re-reads the current folder (after a change of the filter).
    void refresh();

    const std::string& folder() const { return folder_; }
    const std::vector<dialog_row>& rows() const { return rows_; }

    // The filters (counted from 0); none when the dialog was given none.
    const std::vector<platform::file_filter>& filters() const { return filters_; }
    int filter_index() const { return filter_; }
    void next_filter();

    // The Windows-form path of a typed name: absolute as typed (drive letter, "\" or a native
    // "/" path), else below the current folder. "" when it names nothing (an empty name,
    // characters a path cannot hold, or a relative name at the drive list).
    std::string resolve(const std::string& typed) const;

private:
    void list_drives();
    bool list_folder(const std::string& folder);

    platform::dialog_kind kind_;
    std::vector<platform::file_filter> filters_;
    int filter_ = 0;
    std::string folder_;
    std::vector<dialog_row> rows_;
};

// The folder the dialog starts in: the requested one when it exists, else the working folder;
// "" (the drive list) when neither has a drive-letter form.
std::string start_folder(const std::string& requested);

}  // namespace orvix
