# The scripts' own main module. The program imports it at start-up and relies on two
# names: NullWriter, which swallows script output unless the file "python" exists, and
# Control, a handle on one control by name. The rest are small helpers over the built-in
# modules "enginec" (controls) and "enginec_extra" (dialogs, paths, engine jobs).
import enginec
import enginec_extra

__all__ = ["NullWriter", "Control", "set_property", "get_property", "player", "job", "job_no_wait"]


class NullWriter:
    """Swallows everything written to it."""

    def write(self, text):
        return len(text)

    def flush(self):
        pass


class Control:
    """A live control, addressed by its Name."""

    def __init__(self, name):
        self.name = name

    def typ(self):
        return enginec.cget(self.name, "Typ")

    # Reads of the control's stored properties; "" when absent.
    def get(self, prop):
        return enginec.cget(self.name, prop)

    def get_path(self, path):
        return enginec.cget_sub(self.name, path)

    def get_map(self, path):
        return enginec.cget_map(self.name, path)

    def get_list(self, path):
        return enginec.cget_list(self.name, path)

    # Stores without running the control's action (triggers still fire).
    def store(self, prop, value):
        enginec.cset(self.name, prop, str(value))

    def store_path(self, path, value):
        enginec.cset_sub(self.name, path, str(value))

    # A property write with the control's action.
    def call(self, function, argument="true"):
        enginec.call(self.name, function, str(argument))

    # The same, then the value the action left under that property.
    def ret(self, function, argument="true"):
        return enginec.ret(self.name, function, str(argument))

    # Through the control manager: the control is created from the database when needed.
    def set(self, prop, value):
        enginec.set(self.typ(), self.name, prop, str(value))

    def __repr__(self):
        return "Control(%r)" % self.name


def set_property(typ, name, prop, value):
    """Writes a property through the control manager."""
    return enginec.set(typ, name, prop, str(value))


def get_property(typ, name, prop):
    """The stored database value; runs no code."""
    return enginec.get(typ, name, prop)


def player(command, value="true"):
    """A command to the player."""
    return enginec.set("PlayerCommand", "PC_PlayerCommand", command, str(value))


def job(*lines):
    """Sends an engine job made of the given command lines and waits briefly for the engine."""
    return enginec_extra.SetTechnik("".join(str(line) + "\r" for line in lines))


def job_no_wait(*lines):
    """Sends an engine job without waiting."""
    return enginec_extra.SetTechnikNoWait("".join(str(line) + "\r" for line in lines))
