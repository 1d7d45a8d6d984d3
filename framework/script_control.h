#pragma once
// Class "ScriptControl": its behaviour is its script object, which the create step attaches
// (control::setup_script); the class itself only accepts "Engine". The registry holds it
// from its construction on, so the class is there whatever the program links.
namespace orvix {

class control;

control* make_script_control();

}  // namespace orvix
