#!/usr/bin/env python3
"""The local level service: HTTPS on loopback, for the game's tests and a local install.

    level_service.py make-test-ca FOLDER
        Makes a test CA and a server certificate signed by it for the names levels.test,
        static.test and localhost (ca.pem, server.pem, server.key), and a second, unrelated CA
        (other-ca.pem), with the openssl command. Made afresh for each test run; never committed.

    level_service.py serve --cert PEM --key KEY --log FILE --ready-file FILE
                           [--port N] [--static-host NAME --static-dir FOLDER]
                           [--test-hooks --hold-dir FOLDER]
        Serves HTTPS on 127.0.0.1 at the port given, or at one the kernel chooses (0, the
        default), and writes the port into the ready file once it listens. Requests whose Host is
        the static host get files of the static folder. Every request is logged to the log file as
        JSON lines: a "begin" line once its body has been read and an "end" line once it has been
        answered, with the method, path, query, headers (without secrets), body length and SHA-256,
        and the number of requests being served at that moment. Stop it with SIGTERM.

With --test-hooks, paths for the transport's tests answer:
    /hook/bytes?size=N[&status=S]     N bytes (byte i is i % 251) with status S (200)
    /hook/hold?name=X[&size=N]        N bytes once the file X exists in the hold folder
    /hook/drop?size=N                 promises N bytes, sends half of them and closes
    /hook/redirect?to=URL             302 to the URL
    /hook/trickle?size=N              promises N bytes and sends two a second until they are sent
                                      or the client goes
Any other query parameter (an id that keeps requests apart in the log) is ignored.

The level service's own API is not served yet: every other path answers 404.
"""
import argparse
import hashlib
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SECRET_HEADERS = {"authorization", "proxy-authorization", "cookie", "set-cookie"}


def make_test_ca(folder):
    os.makedirs(folder, exist_ok=True)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    def make_ca(name, common_name):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", os.path.join(folder, name + ".key"), "-out", os.path.join(folder, name + ".pem"),
                "-days", "2", "-subj", "/CN=" + common_name,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    make_ca("ca", "Quillow test CA")
    make_ca("other-ca", "Another test CA")
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as out:
        out.write("subjectAltName=DNS:levels.test,DNS:static.test,DNS:localhost\n"
                  "basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
    csr = os.path.join(folder, "server.csr")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", os.path.join(folder, "server.key"), "-out", csr, "-subj", "/CN=levels.test")
    openssl("x509", "-req", "-in", csr, "-CA", os.path.join(folder, "ca.pem"),
            "-CAkey", os.path.join(folder, "ca.key"), "-CAcreateserial",
            "-out", os.path.join(folder, "server.pem"), "-days", "2", "-extfile", extensions)


def pattern(size):
    block = bytes(i % 251 for i in range(251))
    return (block * (size // 251 + 1))[:size]


class Log:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8")
        self.lock = threading.Lock()
        self.sequence = 0
        self.active = 0

    def write(self, event, record, change):
        with self.lock:
            self.active += change
            self.sequence += 1
            line = dict(record, event=event, seq=self.sequence, active=self.active)
            self.file.write(json.dumps(line, sort_keys=True) + "\n")
            self.file.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuillowLevelService/0"

    def setup(self):
        # The handshake runs in this request's thread, so a client that stalls in it blocks no one.
        self.request.do_handshake()
        super().setup()

    def log_message(self, *args):
        pass  # the JSON log is the record

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, ssl.SSLError, socket.timeout):
            self.close_connection = True

    def serve(self):
        options = self.server.options
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        record = {
            "method": self.command,
            "path": url.path,
            "query": url.query,
            "headers": {k.lower(): v for k, v in self.headers.items() if k.lower() not in SECRET_HEADERS},
            "body_length": len(body),
            "body_sha256": hashlib.sha256(body).hexdigest(),
        }
        log = self.server.log
        log.write("begin", record, +1)
        try:
            self.answer(options, url, body)
        finally:
            log.write("end", record, -1)

    do_GET = do_POST = do_PUT = do_DELETE = serve

    def reply(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def answer(self, options, url, body):
        host = (self.headers.get("Host") or "").split(":")[0]
        query = urllib.parse.parse_qs(url.query)

        def number(name, default):
            return int(query.get(name, [default])[0])

        if options.static_host and host == options.static_host and options.static_dir:
            return self.static_file(options.static_dir, url.path)
        if options.test_hooks and url.path.startswith("/hook/"):
            hook = url.path[len("/hook/"):]
            if hook == "bytes":
                return self.reply(number("status", 200), pattern(number("size", 0)))
            if hook == "hold":
                name = os.path.basename(query.get("name", [""])[0])
                release = os.path.join(options.hold_dir, name)
                while name and not os.path.exists(release):
                    time.sleep(0.005)
                return self.reply(200, pattern(number("size", 0)))
            if hook == "drop":
                size = number("size", 0)
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                self.wfile.write(pattern(size // 2))
                self.wfile.flush()
                self.close_connection = True
                self.request.shutdown(socket.SHUT_RDWR)
                return
            if hook == "trickle":
                size = number("size", 0)
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                self.close_connection = True
                body = pattern(size)
                try:
                    for start in range(0, size, 2):
                        self.wfile.write(body[start:start + 2])
                        self.wfile.flush()
                        time.sleep(1.0)
                except (ConnectionError, ssl.SSLError, OSError):
                    pass  # the client gave up
                return
            if hook == "redirect":
                return self.reply(302, b"", [("Location", query.get("to", [""])[0])])
        return self.reply(404, b"not found\n", [("Content-Type", "text/plain")])

    def static_file(self, folder, path):
        relative = urllib.parse.unquote(path).lstrip("/")
        parts = relative.split("/")
        if not relative or any(part in ("", ".", "..") for part in parts) or "\0" in relative:
            return self.reply(404, b"not found\n")
        try:
            with open(os.path.join(folder, *parts), "rb") as file:
                return self.reply(200, file.read())
        except OSError:
            return self.reply(404, b"not found\n")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, options, context):
        super().__init__(("127.0.0.1", options.port), Handler)
        self.options = options
        self.context = context
        self.log = Log(options.log)

    def get_request(self):
        connection, address = self.socket.accept()
        return self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, address):
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, ssl.SSLError, socket.timeout)):
            return  # a client that refused our certificate or went away
        super().handle_error(request, address)


def serve(options):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server = Server(options, context)
    port = server.server_address[1]
    folder = os.path.dirname(os.path.abspath(options.ready_file))
    with tempfile.NamedTemporaryFile("w", dir=folder, delete=False) as ready:
        ready.write(f"{port}\n")
    os.replace(ready.name, options.ready_file)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    ca = commands.add_parser("make-test-ca")
    ca.add_argument("folder")
    run = commands.add_parser("serve")
    run.add_argument("--cert", required=True)
    run.add_argument("--key", required=True)
    run.add_argument("--log", required=True)
    run.add_argument("--ready-file", required=True)
    run.add_argument("--port", type=int, default=0)
    run.add_argument("--static-host")
    run.add_argument("--static-dir")
    run.add_argument("--test-hooks", action="store_true")
    run.add_argument("--hold-dir", default=".")
    options = parser.parse_args()
    if options.command == "make-test-ca":
        make_test_ca(options.folder)
    else:
        serve(options)


if __name__ == "__main__":
    main()
