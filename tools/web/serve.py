#!/usr/bin/env python3
"""Serves a web build of TULO on 127.0.0.1 with the headers that give the page
SharedArrayBuffer (the program's threads): Cross-Origin-Opener-Policy
same-origin and Cross-Origin-Embedder-Policy require-corp.

    tools/web/serve.py [DIR] [--port N]
"""
import argparse
import functools
import http.server


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", nargs="?", default="build-web")
    parser.add_argument("--port", type=int, default=8080, help="0: any free port (the line printed names it)")
    args = parser.parse_args()
    handler = functools.partial(IsolatedHandler, directory=args.dir)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        port = server.server_address[1]
        print(f"Serving {args.dir} on http://127.0.0.1:{port}/ (tulo_demo.html is the demo)", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
