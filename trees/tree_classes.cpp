// The three tree classes: what tells them apart, and what each binds.
#include "core/skin_names.h"
#include "framework/class_registry.h"
#include "trees/tree_control.h"

namespace orvix {

namespace {

// ArchivTree's traits: the only kind whose Goto falls back to row 0 when no entry matches.
// "Visible" = "activate" does nothing for it, and "Browse" hands its value to the folder model.
const tree_traits archiv_traits = {
    .kind = tree_model_kind::archiv,
    .lister_typ = "ArchivLister",
    .lister_name = skin::C_ArchivLister,
    .handles_activate = false,
    .browse_takes_folder = true,
    .goto_falls_back = true,
    .opening_fills_lister = false,
    .keeps_lister_index = false,
    .delete_key = true,
};

// PlaylistTree's traits: activation fills the playlist lister with the selected entry's path, and
// "Browse" passes its value on, as the archive does.
const tree_traits playlist_traits = {
    .kind = tree_model_kind::playlist,
    .lister_typ = "PlaylistLister",
    .lister_name = skin::C_PlaylistLister,
    .handles_activate = true,
    .browse_takes_folder = true,
    .goto_falls_back = false,
    .opening_fills_lister = true,
    .keeps_lister_index = false,
    .delete_key = true,
};

// ExplorerTree's traits: "Browse" only rereads and never passes its value on, and Goto records the
// matched row in lister_index.
const tree_traits explorer_traits = {
    .kind = tree_model_kind::explorer,
    .lister_typ = "ExplorerLister",
    .lister_name = skin::C_ExplorerLister,
    .handles_activate = true,
    .browse_takes_folder = false,
    .goto_falls_back = false,
    .opening_fills_lister = true,
    .keeps_lister_index = true,
    .delete_key = false,
};

using tree_action = bool (tree_control::*)(const std::string&, const std::string&);

// Installs each (event type, member handler) pair on the tree. The template parameter lets each
// class list its own members by its own type.
template <class T>
void bind_events(T& tree, std::initializer_list<std::pair<base::event_type, bool (T::*)(base::event&)>> rows) {
    for (const auto& [type, handler] : rows) tree.set_handler(type, handler);
}

}  // namespace

// Besides the shared actions, the archive tree binds QuickTipFunction and accepts the three cover
// actions without acting on them. It is the only class with a handler for external drops, and it
// passes command events to accept_event.
ArchivTree::ArchivTree() : tree_control(archiv_traits) {
    // All three classes bind the same set of action names; only the order differs.
    const std::pair<const char*, tree_action> actions[] = {
        {"Visible", &tree_control::Visible},   {"Engine", &tree_control::Engine},
        {"DragDrop", &tree_control::DragDrop}, {"Selection", &tree_control::Selection},
        {"Model", &tree_control::Model},       {"Browse", &tree_control::Browse},
        {"Goto", &tree_control::Goto},
    };
    for (const auto& [property, handler] : actions) bind(property, handler);
    bind("QuickTipFunction", &ArchivTree::QuickTipFunction);
    for (const char* ignored : {"ImportCover", "ShowCover", "HideCover"}) bind(ignored, &control::accept_action);
    bind_events<ArchivTree>(*this, {
        {base::type_of<base::dropexternevent>(), &ArchivTree::on_dropextern},
        {base::type_of<base::mousedownevent>(), &ArchivTree::on_mousedown},
        {base::type_of<base::dragevent>(), &ArchivTree::on_drag},
        {base::type_of<base::dropevent>(), &ArchivTree::on_drop},
        {base::type_of<base::keydownevent>(), &ArchivTree::on_keydown},
        {base::type_of<base::fokusevent>(), &ArchivTree::on_fokus},
        {base::type_of<base::commandevent>(), &ArchivTree::accept_event},
        {base::type_of<base::mousewheelevent>(), &ArchivTree::on_mousewheel},
    });
}

// Unlike the other two classes, this one replaces tick_need, which the base constructor set to
// control::no_tick_work, with its own wants_ticks.
PlaylistTree::PlaylistTree() : tree_control(playlist_traits) {
    const std::pair<const char*, tree_action> actions[] = {
        {"Visible", &tree_control::Visible},     {"Engine", &tree_control::Engine},
        {"Browse", &tree_control::Browse},       {"DragDrop", &tree_control::DragDrop},
        {"Selection", &tree_control::Selection}, {"Model", &tree_control::Model},
        {"Goto", &tree_control::Goto},
    };
    for (const auto& [property, handler] : actions) bind(property, handler);
    bind_events<PlaylistTree>(*this, {
        {base::type_of<base::keydownevent>(), &PlaylistTree::on_keydown},
        {base::type_of<base::mousedownevent>(), &PlaylistTree::on_mousedown},
        {base::type_of<base::dragevent>(), &PlaylistTree::on_drag},
        {base::type_of<base::dropevent>(), &PlaylistTree::on_drop},
        {base::type_of<base::fokusevent>(), &PlaylistTree::on_fokus},
        {base::type_of<base::commandevent>(), &PlaylistTree::on_command},
        {base::type_of<base::mousewheelevent>(), &PlaylistTree::on_mousewheel},
    });
    tick_need = static_cast<tick_query>(&PlaylistTree::wants_ticks);
}

// The explorer tree binds only the shared actions and events, with its own command handler.
ExplorerTree::ExplorerTree() : tree_control(explorer_traits) {
    const std::pair<const char*, tree_action> actions[] = {
        {"Visible", &tree_control::Visible},     {"Browse", &tree_control::Browse},
        {"Engine", &tree_control::Engine},       {"DragDrop", &tree_control::DragDrop},
        {"Selection", &tree_control::Selection}, {"Model", &tree_control::Model},
        {"Goto", &tree_control::Goto},
    };
    for (const auto& [property, handler] : actions) bind(property, handler);
    bind_events<ExplorerTree>(*this, {
        {base::type_of<base::mousedownevent>(), &ExplorerTree::on_mousedown},
        {base::type_of<base::keydownevent>(), &ExplorerTree::on_keydown},
        {base::type_of<base::dragevent>(), &ExplorerTree::on_drag},
        {base::type_of<base::dropevent>(), &ExplorerTree::on_drop},
        {base::type_of<base::fokusevent>(), &ExplorerTree::on_fokus},
        {base::type_of<base::commandevent>(), &ExplorerTree::on_command},
        {base::type_of<base::mousewheelevent>(), &ExplorerTree::on_mousewheel},
    });
}

}  // namespace orvix

// Each class is created by the name it is registered under here.
ORVIX_REGISTER_CONTROL_CLASS("ArchivTree", orvix::ArchivTree);
ORVIX_REGISTER_CONTROL_CLASS("PlaylistTree", orvix::PlaylistTree);
ORVIX_REGISTER_CONTROL_CLASS("ExplorerTree", orvix::ExplorerTree);
