#!/usr/bin/python3
"""Serves the built page's folder as a static host with compressed copies does.

    web/page_server.py FOLDER PORT        (scripts/run web runs it)

On 127.0.0.1 only. A file's compressed copy beside it, FILE.br or FILE.gz
(the build makes both: web/compress_page.cmake), goes out in its place with
its Content-Encoding to a browser that takes that encoding: the page then
moves about a third of its bytes. A copy older than its file (the file
changed since the build) is not sent. Connections stay open between requests,
as any static host keeps them. The page's tests and benchmarks serve the page
with the same handler.
"""

import functools
import http.server
import os
import sys

# The encodings of the compressed copies, best first, and their file endings.
COPIES = [("br", ".br"), ("gzip", ".gz")]


def accepted_encodings(header):
    """The encodings an Accept-Encoding header takes (those with q=0 left out)."""
    taken = set()
    for part in header.split(","):
        name, _, parameters = part.strip().partition(";")
        quality = parameters.strip()
        if quality.startswith("q=") and quality[2:].strip() in ("0", "0.0", "0.00", "0.000"):
            continue
        taken.add(name.strip().lower())
    return taken


class PageHandler(http.server.SimpleHTTPRequestHandler):
    """Static files, a compressed copy where the browser takes its encoding."""

    protocol_version = "HTTP/1.1"
    # Else a body written after its headers waits for the client's acknowledgement.
    disable_nagle_algorithm = True
    # Whether the compressed copies go out at all.
    serves_copies = True

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not self.serves_copies or not os.path.isfile(path):
            return super().send_head()
        taken = accepted_encodings(self.headers.get("Accept-Encoding", ""))
        # Whole seconds: brotli gives its copy its file's time to the second.
        changed = int(os.stat(path).st_mtime)
        for encoding, ending in COPIES:
            copy_path = path + ending
            if encoding in taken and os.path.isfile(copy_path) and int(os.stat(copy_path).st_mtime) >= changed:
                copy = open(copy_path, "rb")  # pylint: disable=consider-using-with
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", encoding)
                self.send_header("Content-Length", str(os.fstat(copy.fileno()).st_size))
                self.send_header("Vary", "Accept-Encoding")
                self.send_header("Last-Modified", self.date_time_string(changed))
                self.end_headers()
                return copy
        return super().send_head()


def main(arguments):
    if len(arguments) != 2 or not arguments[1].isdigit():
        sys.exit("usage: web/page_server.py FOLDER PORT")
    folder, port = arguments[0], int(arguments[1])
    handler = functools.partial(PageHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
