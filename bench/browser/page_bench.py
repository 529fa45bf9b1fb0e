"""What the page's benchmarks share: the page's tests' harness
(tests/e2e/browser/browser_page_test.py: the server, headless Chromium, the
native runs) for a build, and where the sources are."""

import os
import sys

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def build_dir(arguments):
    """The build the first argument names (default build-test)."""
    return os.path.abspath(arguments[1] if len(arguments) > 1 else os.path.join(SOURCE, "build-test"))


def page_tests(build):
    """The page's tests' module, set to serve BUILD/web/page and run BUILD's programs."""
    os.environ.setdefault("PC_WEB_PAGE", os.path.join(build, "web", "page"))
    os.environ.setdefault("PC_BUILD_DIR", build)
    os.environ.setdefault("PC_SOURCE_DIR", SOURCE)
    sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e", "browser"))
    import browser_page_test  # pylint: disable=import-outside-toplevel

    return browser_page_test
