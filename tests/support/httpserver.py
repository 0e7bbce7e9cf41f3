#!/usr/bin/env python3
"""HTTP(S) peer for the tests, on 127.0.0.1 only.

    httpserver.py ROUTES LOG [--cert PEM --key PEM]

ROUTES is a JSON file, read again for every request, mapping a path to what is answered:
    {"/x": {"status": 200, "body": "<base64>", "file": "/abs/path", "reason": "OK",
            "headers": {"Location": "..."}, "never": false, "delayMs": 0, "trickleMs": 0,
            "fillerBytes": 0, "noLength": false}}
A path without an entry gets 404. "never": read the request, record it, and never answer.
"delayMs": wait before answering. "trickleMs": send the answer from its status line on one byte
at a time with that pause. "fillerBytes": a body of that many bytes instead of "body", made
while it is sent. "noLength": no Content-Length, the body ends with the connection. A client
that goes away before the end is no error.
Every request is appended to LOG as one JSON line (method, path, headers, base64 body) before
the answer goes out. The chosen port is printed as "PORT <n>" once the server listens.
"""
import base64
import json
import socketserver
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, HTTPServer


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls = None  # ssl.SSLContext for HTTPS

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's thread, so a client that refuses the
        # certificate (or never speaks) holds up no other connection.
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                request.close()
                return
        try:
            self.RequestHandlerClass(request, client_address, self)
        finally:
            if self.tls is not None:
                request.close()


def make_handler(routes_file, log_file):
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _record(self, body):
            entry = {
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": base64.b64encode(body).decode("ascii"),
            }
            with log_lock, open(log_file, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
                f.flush()

        def _route(self):
            try:
                with open(routes_file, encoding="utf-8") as f:
                    routes = json.load(f)
            except (OSError, ValueError):
                routes = {}
            return routes.get(self.path.split("?", 1)[0])

        def _handle(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
            self._record(body)
            route = self._route()
            if route and route.get("never"):
                # Hold the connection open without a byte of answer until the client gives up.
                while True:
                    time.sleep(3600)
            if route is None:
                route = {"status": 404, "body": base64.b64encode(b"not found").decode("ascii")}
            time.sleep(int(route.get("delayMs", 0)) / 1000.0)
            status = int(route.get("status", 200))
            reason = route.get("reason")
            headers = route.get("headers", {})
            filler = int(route.get("fillerBytes", 0))
            if filler:
                payload = None
                length = filler
            elif "file" in route:
                with open(route["file"], "rb") as f:
                    payload = f.read()
                length = len(payload)
            else:
                payload = base64.b64decode(route.get("body", ""))
                length = len(payload)
            self.close_connection = True
            try:
                trickle = int(route.get("trickleMs", 0))
                if trickle:
                    self._trickle(status, reason, headers, payload or b"", trickle / 1000.0)
                    return
                self.send_response(status, reason)
                for k, v in headers.items():
                    self.send_header(k, v)
                if not route.get("noLength"):
                    self.send_header("Content-Length", str(length))
                self.send_header("Connection", "close")
                self.end_headers()
                if self.command == "HEAD":
                    return
                if payload is not None:
                    self.wfile.write(payload)
                    return
                chunk = b"x" * 65536
                while filler > 0:
                    self.wfile.write(chunk[:filler])
                    filler -= len(chunk)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass

        def _trickle(self, status, reason, headers, payload, pause):
            if reason is None:
                reason = self.responses.get(status, ("",))[0]
            head = "HTTP/1.1 %d %s\r\n" % (status, reason)
            for k, v in headers.items():
                head += "%s: %s\r\n" % (k, v)
            head += "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(payload)
            for byte in head.encode("latin-1") + payload:
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
                time.sleep(pause)

        do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = _handle

    return Handler


def main():
    args = sys.argv[1:]
    routes_file, log_file = args[0], args[1]
    cert = key = None
    if "--cert" in args:
        cert = args[args.index("--cert") + 1]
        key = args[args.index("--key") + 1]
    server = Server(("127.0.0.1", 0), make_handler(routes_file, log_file))
    if cert:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(cert, key)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
