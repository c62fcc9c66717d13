#!/usr/bin/env python3
"""The tests' local web server: HTTP and HTTPS on 127.0.0.1, on ports the system picks.

    test_server.py start --state DIR [--files FOLDER] [--hash-tool PATH]
    test_server.py stop --state DIR
    test_server.py serve --state DIR --files FOLDER [--hash-tool PATH]
                                                          (what start runs in the background)

`start` makes DIR, a certificate authority and the server's certificate in it (with the
openssl tool), starts the server detached (its output in DIR/server.log), waits until it
listens and writes DIR/http_port, DIR/https_port, DIR/untrusted_https_port, DIR/ca.der,
DIR/ca.sha1 and DIR/pid.
A server already running for DIR is stopped first. FOLDER defaults to DIR/files.
PATH is the project's hash tool (varnex-cpverify), which the vendor's download service
needs for its digests.

The addresses it answers are described in tests/support/test_server.h, the fixture's
documentation for the tests that use it.
"""

import argparse
import array
import email.parser
import email.policy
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
import tempfile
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
TEXT = "text/plain; charset=utf-8"
VENDOR_PATH = "/vendor/download"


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


class MemoryBody:
    """Bytes at hand."""

    def __init__(self, data, content_type):
        self.data = data
        self.size = len(data)
        self.content_type = content_type

    def read(self, offset, count):
        return self.data[offset:offset + count]

    def close(self):
        pass


class TextBody(MemoryBody):
    def __init__(self, text):
        super().__init__(text.encode("utf-8"), TEXT)


class Refused(Exception):
    """A request answered with the `status` of its kind below and the reason as a text
    body, whatever its query asks."""


class BadRequest(Refused):
    status = 400


class ServerFault(Refused):
    status = 500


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


def choice(query, name, choices, default):
    """The query parameter `name`, one of `choices` (a dict: the value it stands for)."""
    value = query.get(name, [default])[-1]
    if value not in choices:
        raise BadRequest(f"{name}={value} is not one of {', '.join(choices)}")
    return choices[value]


def header_value(query, name, default):
    """The query parameter `name` as given, for a header: nothing may end the header early."""
    value = query.get(name, [default])[-1]
    if "\r" in value or "\n" in value:
        raise BadRequest(f"{name}= holds a line break")
    return value


# --- The vendor's download service -------------------------------------------------------

# The registration form the wizard sends, in its order.
FORM_FIELDS = ("product", "username", "company", "email")
VENDOR_HEADER_NAMES = {
    "upper": ("DISTRIBUTION-NUMBER", "GOST", "VERSION"),
    "title": ("Distribution-Number", "Gost", "Version"),
    "lower": ("distribution-number", "gost", "version"),
}
# The GOST header's value, from a function that gives the body's digest by an algorithm
# name of the hash tool; None leaves the header out.
VENDOR_DIGESTS = {
    "2012": lambda digest: digest("GR3411_2012_256"),
    "1994": lambda digest: digest("GR3411"),
    "lower": lambda digest: digest("GR3411_2012_256").lower(),
    "none": lambda digest: None,
    "empty": lambda digest: "",
}


def form_fields(content_type, data):
    """The (name, value) pairs of a multipart/form-data body, the values as bytes, when
    it is the wizard's form: the four fields in their order, each a part whose one header
    is Content-Disposition, none empty."""
    # The email package reads MIME whole; the request's Content-Type names the boundary.
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + data)
    if message.get_content_type() != "multipart/form-data":
        raise BadRequest(f"the body is not multipart/form-data (Content-Type: {content_type})")
    # The parser notes what it met instead of failing: a missing or wrong boundary, no end.
    defects = message.defects + [defect for part in message.iter_parts() for defect in part.defects]
    if defects or not message.is_multipart():
        found = type(defects[0]).__name__ if defects else "no parts"
        raise BadRequest(f"the multipart body is malformed: {found}")
    fields = []
    for part in message.iter_parts():
        if [name.lower() for name in part.keys()] != ["content-disposition"]:
            raise BadRequest(f"a part has the headers {', '.join(part.keys()) or 'none'}, "
                             "not Content-Disposition alone")
        disposition = part["Content-Disposition"]
        if disposition.content_disposition != "form-data" or set(disposition.params) != {"name"}:
            raise BadRequest(f"Content-Disposition: {disposition} is no form field")
        fields.append((disposition.params["name"], part.get_payload(decode=True)))
    names = tuple(name for name, _ in fields)
    if names != FORM_FIELDS:
        raise BadRequest(f"the fields are {', '.join(names) or 'none'}, "
                         f"not {', '.join(FORM_FIELDS)}")
    for name, value in fields:
        if not value:
            raise BadRequest(f"{name} is empty")
    return fields


def body_digest(hash_tool, algorithm, body):
    """The body's digest as the hash tool prints it, without its line end."""
    with tempfile.NamedTemporaryFile(prefix="varnex-vendor-") as copy:
        for offset in range(0, body.size, BLOCK):
            copy.write(body.read(offset, min(BLOCK, body.size - offset)))
        copy.flush()
        try:
            run = subprocess.run([hash_tool, "-mk", "-alg", algorithm, copy.name],
                                 capture_output=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired) as error:
            raise ServerFault(f"the hash tool did not run: {error}") from None
    line, end, _ = run.stdout.partition(b"\r\n")
    if run.returncode != 0 or not end:
        raise ServerFault(f"the hash tool failed ({run.returncode}): "
                          f"{run.stderr.decode(errors='replace').strip()}")
    return line.decode("ascii")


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

    def do_POST(self):
        self.answer(send_body=True)

    def answer(self, send_body):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        body = None
        try:
            # Read whole, even when refused: a close with unread input would be a reset.
            self.request_body = self.read_request_body()
            status, headers, body = self.route(url.path, query)
            self.send(status, headers, body, query, send_body)
        except Refused as error:
            reason = http.HTTPStatus(error.status).phrase.lower()
            self.send(error.status, {}, TextBody(f"{reason}: {error}\n"), {}, send_body)
        except OSError as error:
            # The client went away; nothing more can be said to it.
            self.log_message("connection lost: %s", error)
        finally:
            if body:
                body.close()
        self.close_connection = True

    def read_request_body(self):
        text = self.headers.get("Content-Length", "0")
        if not text.isdigit():
            raise BadRequest(f"Content-Length: {text} is not a size")
        return self.rfile.read(int(text))

    def route(self, path, query):
        """The status, extra headers and body the path asks for."""
        headers = {}
        status = 200
        if (self.command == "POST") != (path == VENDOR_PATH):
            allowed = "POST" if path == VENDOR_PATH else "GET, HEAD"
            return 405, {"Allow": allowed}, TextBody(f"{path!r} takes {allowed} alone\n")
        if path == VENDOR_PATH:
            status, headers, body = self.vendor_download(query)
        elif path.startswith("/bytes/"):
            try:
                body = PatternBody(int(path[len("/bytes/"):]))
            except ValueError:
                raise BadRequest(f"{path}: the size is not a number") from None
            if body.size < 0:
                raise BadRequest(f"{path}: the size is negative")
        elif path.startswith("/files/"):
            name = urllib.parse.unquote(path[len("/files/"):])
            body = self.served_file(name)
            if body is None:
                return 404, {}, TextBody(f"no file {name!r}\n")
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

    def served_file(self, name):
        """The file NAME of the files folder, or None when the folder has no such file."""
        # Plain names inside the folder: nothing above it or beside it is served.
        if any(part in ("", ".", "..") for part in name.split("/")) or "\\" in name \
                or not os.path.isfile(os.path.join(self.server.files, name)):
            return None
        return FileBody(os.path.join(self.server.files, name))

    def vendor_download(self, query):
        """The vendor's answer to the registration form: the distribution and its headers."""
        if not self.server.hash_tool:
            raise ServerFault("no hash tool")
        fields = form_fields(self.headers.get("Content-Type", ""), self.request_body)
        names = choice(query, "names", VENDOR_HEADER_NAMES, "upper")
        gost = choice(query, "digest", VENDOR_DIGESTS, "2012")
        distribution_number = header_value(query, "number", "7")
        version = header_value(query, "version", "5.0.13000")
        if query.get("empty", [""])[-1] == "1":
            body = PatternBody(0)
        elif query.get("echo", [""])[-1] == "1":
            body = MemoryBody(b"".join(name.encode() + b"=" + value + b"\n"
                                       for name, value in fields), TEXT)
        elif "file" in query:
            name = query["file"][-1]
            body = self.served_file(name)
            if body is None:
                return 404, {}, TextBody(f"no file {name!r}\n")
        else:
            body = PatternBody(number(query, "bytes", 4096))
        try:
            digest = gost(lambda algorithm: body_digest(self.server.hash_tool, algorithm, body))
        except Refused:
            body.close()
            raise
        headers = {names[0]: distribution_number}
        if digest is not None:
            headers[names[1]] = digest
        headers[names[2]] = version
        return 200, headers, body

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

    def __init__(self, name, files, hash_tool, tls=None):
        self.name = name
        self.files = files
        self.hash_tool = hash_tool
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


def serve(state, files, hash_tool):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state, "server.pem"), os.path.join(state, "server.key"))
    untrusted = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    untrusted.load_cert_chain(os.path.join(state, "untrusted.pem"),
                              os.path.join(state, "untrusted.key"))
    servers = [Server("http", files, hash_tool), Server("https", files, hash_tool, context),
               Server("untrusted https", files, hash_tool, untrusted)]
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
                     f"https 127.0.0.1:{servers[1].server_port}, files from {files}, "
                     f"hash tool {hash_tool or '(none)'}\n")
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


def start(state, files, hash_tool):
    stop(state)
    os.makedirs(state, exist_ok=True)
    os.makedirs(files, exist_ok=True)
    make_certificates(state)
    test_certificates.make(state, os.path.join(files, "certs"))
    log_path = os.path.join(state, "server.log")
    command = [sys.executable, "-u", os.path.abspath(__file__), "serve", "--state", state,
               "--files", files] + (["--hash-tool", hash_tool] if hash_tool else [])
    with open(log_path, "w") as log:
        # A session of its own and no inherited descriptors: ctest waits for the end of
        # every output a test holds, and this process outlives the test that starts it.
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                 start_new_session=True)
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
    parser.add_argument("--hash-tool", help="varnex-cpverify, for the vendor's digests")
    arguments = parser.parse_args()
    state = os.path.realpath(arguments.state)
    files = os.path.realpath(arguments.files or os.path.join(state, "files"))
    hash_tool = arguments.hash_tool and os.path.realpath(arguments.hash_tool)
    try:
        if arguments.command == "start":
            start(state, files, hash_tool)
        elif arguments.command == "stop":
            stop(state)
        else:
            serve(state, files, hash_tool)
    except (OSError, RuntimeError) as error:
        sys.exit(f"test server ({arguments.command}): {error}")


if __name__ == "__main__":
    main()
