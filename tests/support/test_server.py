#!/usr/bin/env python3
"""The tests' local web server: HTTP and HTTPS on 127.0.0.1, on ports the system picks.

    test_server.py start --state DIR [--files FOLDER]
    test_server.py stop --state DIR
    test_server.py serve --state DIR --files FOLDER      (what start runs in the background)

`start` makes DIR, a certificate authority and the server's certificate in it (with the
openssl tool), starts the server detached (its output in DIR/server.log), waits until it
listens and writes DIR/http_port, DIR/https_port, DIR/untrusted_https_port, DIR/ca.der,
DIR/ca.sha1 and DIR/pid.
A server already running for DIR is stopped first. FOLDER defaults to DIR/files.

The addresses it answers are described in tests/support/test_server.h, the fixture's
documentation for the tests that use it.
"""

import argparse
import array
import fcntl
import hashlib
import http.server
import os
import signal
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import termios
import threading
import time
import urllib.parse

import test_certificates
from test_certificates import openssl

HOST = "127.0.0.1"
BLOCK = 256 * 1024  # the size of one write of a body
DEFAULT_PAUSE_MS = 150
REDIRECT_CODES = (301, 302, 303, 307, 308)


# --- Bodies -------------------------------------------------------------------------------

class PatternBody:
    """The bytes of /bytes/N: byte i is (i * 31 + 7) % 251."""

    content_type = "application/octet-stream"

    # Whole periods of the pattern, long enough that any block starts somewhere in the first.
    PERIOD = bytes((i * 31 + 7) % 251 for i in range(251))
    BLOCKS = PERIOD * (BLOCK // 251 + 2)

    def __init__(self, size):
        self.size = size

    def read(self, offset, count):
        start = offset % 251
        return self.BLOCKS[start:start + count]

    def close(self):
        pass


class FileBody:
    """A file, read block by block as it is sent (benchmark files are hundreds of MiB)."""

    content_type = "application/octet-stream"

    def __init__(self, path):
        self.file = open(path, "rb")
        self.size = os.fstat(self.file.fileno()).st_size

    def read(self, offset, count):
        self.file.seek(offset)
        return self.file.read(count)

    def close(self):
        self.file.close()


class TextBody:
    content_type = "text/plain; charset=utf-8"

    def __init__(self, text):
        self.data = text.encode("utf-8")
        self.size = len(self.data)

    def read(self, offset, count):
        return self.data[offset:offset + count]

    def close(self):
        pass


class BadRequest(Exception):
    pass


def number(query, name, default=None):
    """The non-negative integer query parameter `name`, or `default` when absent."""
    values = query.get(name)
    if not values:
        return default
    try:
        value = int(values[-1])
    except ValueError:
        raise BadRequest(f"{name}={values[-1]} is not a number") from None
    if value < 0:
        raise BadRequest(f"{name}={value} is negative")
    return value


# --- Requests -----------------------------------------------------------------------------

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VarnexTestServer/1"
    sys_version = ""
    timeout = 60  # a client that stalls does not hold its thread for ever
    dropped = False  # set when the answer ends in a reset

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def answer(self, send_body):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        body = None
        try:
            status, headers, body = self.route(url.path, query)
            self.send(status, headers, body, query, send_body)
        except BadRequest as error:
            self.send(400, {}, TextBody(f"bad request: {error}\n"), {}, send_body)
        except OSError as error:
            # The client went away; nothing more can be said to it.
            self.log_message("connection lost: %s", error)
        finally:
            if body:
                body.close()
        self.close_connection = True

    def route(self, path, query):
        """The status, extra headers and body the path asks for."""
        headers = {}
        status = 200
        if path.startswith("/bytes/"):
            try:
                body = PatternBody(int(path[len("/bytes/"):]))
            except ValueError:
                raise BadRequest(f"{path}: the size is not a number") from None
            if body.size < 0:
                raise BadRequest(f"{path}: the size is negative")
        elif path.startswith("/files/"):
            name = urllib.parse.unquote(path[len("/files/"):])
            # Plain names inside the folder: nothing above it or beside it is served.
            if any(part in ("", ".", "..") for part in name.split("/")) or "\\" in name \
                    or not os.path.isfile(os.path.join(self.server.files, name)):
                return 404, {}, TextBody(f"no file {name!r}\n")
            body = FileBody(os.path.join(self.server.files, name))
        elif path == "/redirect":
            target = query.get("to", [""])[-1]
            parts = urllib.parse.urlsplit(target)
            if not parts.scheme or not parts.netloc:
                raise BadRequest("to= must be an absolute address")
            status = number(query, "code", 302)
            if status not in REDIRECT_CODES:
                raise BadRequest(f"code={status} is not a redirect")
            headers["Location"] = target
            body = TextBody(f"redirect to {target}\n")
        elif path == "/echo":
            # What arrived, as it arrived: the request line, then each header in its order.
            lines = [self.requestline] + [f"{n}: {v}" for n, v in self.headers.items()]
            body = TextBody("".join(line + "\n" for line in lines))
        else:
            return 404, {}, TextBody(f"no such address {path!r}\n")
        if "status" in query:
            status = number(query, "status")
            if not 200 <= status <= 599:
                raise BadRequest(f"status={status} is not a final status")
        return status, headers, body

    def send(self, status, headers, body, query, send_body):
        chunked = query.get("chunked", [""])[-1] == "1"
        no_length = query.get("length", [""])[-1] == "none"
        short = number(query, "short")
        drop = number(query, "drop")
        delay = number(query, "delay", 0)
        pause = number(query, "pause", delay if "delay" in query else DEFAULT_PAUSE_MS)
        pieces = self.pieces(query, body.size)

        self.send_response(status)
        headers.setdefault("Content-Type", body.content_type)
        for name, value in headers.items():
            self.send_header(name, value)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif not no_length:
            self.send_header("Content-Length", str(body.size))
        self.send_header("Connection", "close")
        self.end_headers()
        if not send_body:
            return

        # The bytes that actually go out: all of them, or the first K of a short or dropped body.
        limit = body.size
        for cut in (short, drop):
            if cut is not None:
                limit = min(limit, cut)
        sent = 0
        time.sleep(delay / 1000)
        for index, (start, end) in enumerate(pieces):
            if index > 0:
                time.sleep(pause / 1000)
            end = min(end, limit)
            if start >= end:
                break
            if chunked:
                self.wfile.write(b"%x\r\n" % (end - start))
            for offset in range(start, end, BLOCK):
                self.wfile.write(body.read(offset, min(BLOCK, end - offset)))
            if chunked:
                self.wfile.write(b"\r\n")
            sent = end
        if sent == body.size and chunked:
            self.wfile.write(b"0\r\n\r\n")
        if drop is not None:
            # A reset instead of an orderly close: linger on, with no time to linger.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.dropped = True
            self.log_message("dropped after %d bytes", sent)
        elif sent < body.size:
            self.log_message("closed after %d of %d bytes", sent, body.size)

    @staticmethod
    def pieces(query, size):
        """The body as (start, end) pieces: those of chunks=, then the rest in one."""
        pieces = []
        start = 0
        for text in query.get("chunks", [""])[-1].split(","):
            if not text:
                continue
            try:
                length = int(text)
            except ValueError:
                raise BadRequest(f"chunks: {text} is not a number") from None
            if length <= 0:
                raise BadRequest(f"chunks: {length} is not a positive size")
            end = min(size, start + length)
            if end > start:
                pieces.append((start, end))
            start = end
        if start < size or not pieces:
            pieces.append((start, size))
        return pieces

    def finish(self):
        super().finish()  # closes the handler's own files on the socket
        if self.dropped:
            # Linger with no time discards what the system has not sent yet: let the K
            # bytes leave first. With the files closed this close is the last reference
            # to the socket, so it sends the reset; the orderly shutdown that would follow
            # finds the socket closed.
            wait_until_sent(self.connection)
            self.connection.close()

    def log_message(self, format, *args):
        self.server.log(self.client_address, format % args)


def wait_until_sent(connection, seconds=10):
    """Waits until the system has sent all that was written to the socket (Linux)."""
    deadline = time.monotonic() + seconds
    unsent = array.array("i", [0])
    while time.monotonic() < deadline:
        try:
            fcntl.ioctl(connection.fileno(), termios.TIOCOUTQ, unsent)
        except OSError:
            return
        if unsent[0] == 0:
            return
        time.sleep(0.01)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True  # a stuck client never keeps the process from ending

    def __init__(self, name, files, tls=None):
        self.name = name
        self.files = files
        self.tls = tls
        super().__init__((HOST, 0), Handler)

    def server_bind(self):
        # HTTPServer's own bind asks the resolver for the host's name; nothing here needs it.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def process_request_thread(self, request, client_address):
        # The TLS handshake runs in the connection's own thread, not in the accepting one,
        # so a client that never finishes it blocks nobody else.
        if self.tls:
            try:
                request.settimeout(Handler.timeout)
                request = self.tls.wrap_socket(request, server_side=True)
            except OSError as error:
                self.log(client_address, f"TLS handshake failed: {error}")
                request.close()
                return
        try:
            self.finish_request(request, client_address)
        except Exception:
            self.handle_error(request, client_address)
        finally:
            if self.tls and request.fileno() != -1:
                # TLS ends with close_notify, so that a body without a length ends cleanly.
                try:
                    request.settimeout(5)
                    request.unwrap()
                except (OSError, ValueError):
                    pass
            self.shutdown_request(request)

    def log(self, client_address, text):
        sys.stderr.write(f"{time.strftime('%d/%b/%Y %H:%M:%S')} {self.name} "
                         f"{client_address[0]} {text}\n")

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, OSError):
            self.log(client_address, f"connection lost: {error}")
        else:
            super().handle_error(request, client_address)


# --- Certificates -------------------------------------------------------------------------

OPENSSL_CONFIG = """\
[req]
distinguished_name = name
prompt = no
[name]
CN = {cn}
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""


def make_certificates(state):
    """A certificate authority of this run and the server's certificate, signed by it."""
    for name, cn in (("ca", "Varnex test CA"), ("server", "127.0.0.1")):
        with open(os.path.join(state, f"{name}.cnf"), "w") as config:
            config.write(OPENSSL_CONFIG.format(cn=cn))
    openssl(state, "req", "-x509", "-config", "ca.cnf", "-extensions", "ca", "-newkey", "rsa:2048",
            "-nodes", "-sha256", "-days", "30", "-keyout", "ca.key", "-out", "ca.pem")
    openssl(state, "req", "-new", "-config", "server.cnf", "-newkey", "rsa:2048", "-nodes",
            "-keyout", "server.key", "-out", "server.csr")
    openssl(state, "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", str(int(time.time() * 1000)), "-sha256", "-days", "30",
            "-extfile", "server.cnf", "-extensions", "server", "-out", "server.pem")
    # A server certificate of its own making, which no machine trusts.
    openssl(state, "req", "-x509", "-config", "server.cnf", "-extensions", "server",
            "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "30",
            "-keyout", "untrusted.key", "-out", "untrusted.pem")
    openssl(state, "x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
    with open(os.path.join(state, "ca.der"), "rb") as der:
        thumbprint = hashlib.sha1(der.read()).hexdigest().upper()
    write_text(state, "ca.sha1", thumbprint)


# --- The background process ---------------------------------------------------------------

def write_text(state, name, text):
    """Writes a state file whole or not at all, so a reader never sees half of it."""
    path = os.path.join(state, name)
    with open(path + ".new", "w") as file:
        file.write(text)
    os.replace(path + ".new", path)


def serve(state, files):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state, "server.pem"), os.path.join(state, "server.key"))
    untrusted = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    untrusted.load_cert_chain(os.path.join(state, "untrusted.pem"),
                              os.path.join(state, "untrusted.key"))
    servers = [Server("http", files), Server("https", files, context),
               Server("untrusted https", files, untrusted)]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    # Both listen from their construction on: the ports are the sign of readiness.
    write_text(state, "untrusted_https_port", str(servers[2].server_port))
    write_text(state, "https_port", str(servers[1].server_port))
    write_text(state, "http_port", str(servers[0].server_port))
    sys.stderr.write(f"listening: http 127.0.0.1:{servers[0].server_port}, "
                     f"https 127.0.0.1:{servers[1].server_port}, files from {files}\n")
    while not stop.wait(3600):
        pass
    sys.stderr.write("stopped\n")


def running_pid(state):
    """The process id of the server running for this state folder, or None."""
    try:
        with open(os.path.join(state, "pid")) as file:
            pid = int(file.read().strip())
        # The id may belong to another process by now: it counts only while its command
        # line is this server's for this folder (a finished one that nobody reaped has none).
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            command = file.read().split(b"\0")
    except (OSError, ValueError):
        return None
    if b"serve" in command and os.fsencode(state) in command:
        return pid
    return None


def stop(state):
    pid = running_pid(state)
    if pid is not None:
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 10
        while running_pid(state) is not None:
            if time.monotonic() > deadline:
                os.kill(pid, signal.SIGKILL)
                deadline = time.monotonic() + 10
            time.sleep(0.05)
        print(f"test server {pid} stopped")
    for name in ("pid", "http_port", "https_port", "untrusted_https_port"):
        try:
            os.remove(os.path.join(state, name))
        except FileNotFoundError:
            pass


def start(state, files):
    stop(state)
    os.makedirs(state, exist_ok=True)
    os.makedirs(files, exist_ok=True)
    make_certificates(state)
    test_certificates.make(state, os.path.join(files, "certs"))
    log_path = os.path.join(state, "server.log")
    with open(log_path, "w") as log:
        # A session of its own and no inherited descriptors: ctest waits for the end of
        # every output a test holds, and this process outlives the test that starts it.
        child = subprocess.Popen(
            [sys.executable, "-u", os.path.abspath(__file__), "serve", "--state", state,
             "--files", files],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    write_text(state, "pid", str(child.pid))
    deadline = time.monotonic() + 30
    while not os.path.exists(os.path.join(state, "http_port")):
        if child.poll() is not None or time.monotonic() > deadline:
            if child.poll() is None:
                child.kill()
            with open(log_path) as log:
                sys.exit(f"the test server did not start; {log_path}:\n{log.read()}")
        time.sleep(0.05)
    print(f"test server {child.pid} listening: http port {read(state, 'http_port')}, "
          f"https port {read(state, 'https_port')}, state {state}")


def read(state, name):
    with open(os.path.join(state, name)) as file:
        return file.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=("start", "stop", "serve"))
    parser.add_argument("--state", required=True, help="the server's folder")
    parser.add_argument("--files", help="the folder /files/NAME serves (default STATE/files)")
    arguments = parser.parse_args()
    state = os.path.realpath(arguments.state)
    files = os.path.realpath(arguments.files or os.path.join(state, "files"))
    try:
        if arguments.command == "start":
            start(state, files)
        elif arguments.command == "stop":
            stop(state)
        else:
            serve(state, files)
    except (OSError, RuntimeError) as error:
        sys.exit(f"test server ({arguments.command}): {error}")


if __name__ == "__main__":
    main()
