"""The publisher's Python tools, loaded as modules to run in the test's own
process."""
import importlib.machinery
import importlib.util
import os
import sys

from . import paths

TOOLS = os.path.join(paths.REPO, "tools")


def load_tool(name, module_name=None):
    """tools/NAME as a module. The hook a tool sets for Ctrl-C is for a
    process of its own: the test's stays as it was."""
    if TOOLS not in sys.path:
        sys.path.insert(0, TOOLS)
    hook = sys.excepthook
    loader = importlib.machinery.SourceFileLoader(module_name or name.replace("-", "_"), os.path.join(TOOLS, name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    try:
        loader.exec_module(module)
    finally:
        sys.excepthook = hook
    return module
