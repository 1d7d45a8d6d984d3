#pragma once
// The control class "PopUp": a popup menu at the pointer. "Visible" with the name of a
// Menu control lets the Menu decide its commands for the caller, shows the enabled ones in
// a list view in the popup window, runs a modal message loop until a row is chosen or the
// popup is cancelled, closes the window and performs the chosen command. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/control.h"
#include "framework/window_procedure.h"
#include "models/command_list_model.h"

namespace orvix {

class ListView;
class Menu;

// A popup's modal loop is running: set by the PopUp around its loop; the tree and lister
// key handlers cancel the popup instead of opening another menu while it is set.
inline bool popup_open = false;
// The open popup must close without a command. The PopUp clears it before its loop and
// sets it on Esc and on a right-button press outside the popup window; the window
// procedure sets it on every left-button release (its left_button_released is this flag).
inline bool& popup_cancelled = procedure_state().left_button_released;

class PopUp : public control {
public:
    PopUp();

    // Actions.
    bool Visible(const std::string& property, const std::string& menu_name);
    bool Engine(const std::string& property, const std::string& value);

    // Events.
    bool on_mousedown(base::event& e);
    bool on_mousemove(base::event& e);
    bool on_keydown(base::event& e);

    bool entry_chosen = false;
    // The commands of the current or last popup; the view keeps referring to it after the
    // popup has closed, until the next popup replaces it.
    std::unique_ptr<command_list_model> command_model;
    ListView* view = nullptr;
    std::string view_typ;
    std::string view_name;
    std::int32_t measured_width = 0;
    std::int32_t measured_height = 0;
    std::int32_t hover_row = -1;
    std::int32_t marker_size = 17;

private:
    // Opens the popup window over the view at the anchor point.
    void show_window(control& popup_window);
    // Until a row is chosen or the popup cancelled; false when the quit message ended it.
    bool run_modal_loop(platform::window_handle popup_handle, int& quit_code);
    // The command of the chosen entry, on the Menu.
    void perform_chosen(Menu& menu);
    // Down, Up and any other key move the keyboard selection.
    void select_by_key(std::int32_t key_code);
    // The view's "Selected" taken as the chosen entry; false when it is empty.
    bool choose_selected();
};

}  // namespace orvix
