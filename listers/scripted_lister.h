#pragma once
// The control class "ScriptedLister": a lister whose rows come from a script. Its "Script"
// property names a script control ("Typ.Name"); a scripted model asks that control for the
// entries and the family's ListView shows them. The lister decides nothing about the rows:
// it tells the script which row the user picked, through the script control's "Selection"
// (a click, Space, or a key that moves the selection) and "Action" (a double-click).
//
// Built on the family's lister (lister_control.h) with these differences: "Visible" knows
// "true", "reload" and "refresh"; Up and Down move the selection like Right and Left and set
// "AtEnd" and "AtStart"; no Delete, Insert, F2 or Apps keys; "DragDrop" has no "SelectionNr";
// a drag always shows the entry's icon; a drop (also a drag-over) is always taken and names
// the first entry; "GotoStart" and "QuickTipFunction"; "Goto" does nothing; no "Fill",
// positions, "NextSong" or timer. Each wheel delta is written to standard output.
// Main thread only.
#include <string>

#include "listers/lister_control.h"

namespace orvix {

class ScriptedLister : public lister_control {
public:
    ScriptedLister();

    // --- actions ---
    bool Engine(const std::string& property, const std::string& value);
    bool Visible(const std::string& property, const std::string& value);
    bool DragDrop(const std::string& property, const std::string& value);
    bool GotoStart(const std::string& property, const std::string& value);
    bool QuickTipFunction(const std::string& property, const std::string& value);

    // --- events ---
    bool on_mousedown(base::event& e);
    bool on_mousewheel(base::event& e);
    bool on_fokus(base::event& e);
    bool on_drag(base::event& e);
    bool on_drop(base::event& e);

    std::string script_typ;
    std::string script_name;

private:
    // A property write to the script control, the row in decimal.
    void tell_script(const std::string& property, const std::string& row);
    // Selection cleared, scroll reset, the model attached again and redrawn; `ask_script`
    // first rebuilds the rows from the script.
    void rebuild_view(bool ask_script);
};

}  // namespace orvix
