#pragma once
// Persistent control values: the properties a control lists under "Persistent" outlive the
// run in "config/" + Name + ".pcd", one CRLF line per value: Typ.Name.Property=value.
#include <string>

namespace orvix {

class property_table;

// Writes the control's file (through a temporary file renamed into place). A value holding a
// line end cannot be written in this format: it is left out with a log line.
void save_persistent(property_table& table);
// Reads the control's file and applies its listed properties with control::set_path.
void load_persistent(property_table& table);
// Start-up: every ".pcd" file below "config" goes straight into the database.
void load_all_pcd_files();
void load_pcd_file(const std::string& path);

}  // namespace orvix
