"""The publisher's Python tools, loaded as modules to run in the test's own
process, or started as a publisher starts them."""
import importlib.machinery
import importlib.util
import os
import subprocess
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


def manifest_check(*args, cwd=None):
    """tools/manifest-check as a publisher starts it, in a UTF-8 terminal:
    (exit code, stdout's lines, stderr's lines)."""
    out = subprocess.run([os.path.join(TOOLS, "manifest-check"), *map(str, args)], capture_output=True, timeout=600,
                         stdin=subprocess.DEVNULL, cwd=cwd, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    return out.returncode, out.stdout.decode().splitlines(), out.stderr.decode().splitlines()
