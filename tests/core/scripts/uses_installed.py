# A skin script that imports a module installed from Debian's packages (python3-six).
import six

where = six.__file__
