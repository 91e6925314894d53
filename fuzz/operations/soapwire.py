"""Raw SOAP over HTTP to the server on loopback: one request per connection,
the whole answer (status line, headers, body) back, and the few readers of an
answer that the operation fuzzer needs."""

import re
import socket
import time

NS = "http://korvessa.local/ws/2.0"


def envelope(body, authorization=None, meta_session=None):
    head = ""
    if authorization is not None or meta_session is not None:
        head = ("<SOAP-ENV:Header><qv:authorization-handle>%d</qv:authorization-handle>"
                "<qv:metaSession-handle>%d</qv:metaSession-handle></SOAP-ENV:Header>" %
                (authorization or 0, meta_session or 0))
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:qv="%s">%s'
            '<SOAP-ENV:Body>%s</SOAP-ENV:Body></SOAP-ENV:Envelope>' % (NS, head, body))


class Answer:
    def __init__(self, status, text, closed_without_answer=False, timed_out=False):
        self.status = status
        self.text = text
        self.closed_without_answer = closed_without_answer
        self.timed_out = timed_out

    def value(self, element):
        m = re.search(r"<(?:qv:)?%s(?:\s[^>]*)?>([^<]*)</" % re.escape(element), self.text)
        return m.group(1) if m else None

    def codes(self):
        return re.findall(r"<(?:qv:)?err-code(?:\s[^>]*)?>([^<]*)</", self.text)


def send_raw(port, raw, timeout=30.0):
    """Sends the bytes and reads until the server closes or the answer is whole."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(raw)
        except OSError:
            pass
        data = b""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return Answer(None, data.decode("utf-8", "replace"), timed_out=True)
            s.settimeout(left)
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                return Answer(None, data.decode("utf-8", "replace"), timed_out=True)
            except OSError:
                chunk = b""
            if not chunk:
                break
            data += chunk
            if _whole(data):
                break
    text = data.decode("utf-8", "replace")
    m = re.match(r"HTTP/1\.[01] (\d+)", text)
    if not m:
        return Answer(None, text, closed_without_answer=True)
    return Answer(int(m.group(1)), text)


def _whole(data):
    head_end = data.find(b"\r\n\r\n")
    if head_end < 0:
        return False
    m = re.search(rb"Content-Length:\s*(\d+)", data[:head_end], re.I)
    if m:
        return len(data) - head_end - 4 >= int(m.group(1))
    return data.rstrip().endswith(b"Envelope>")


def post(port, body, authorization=None, meta_session=None, timeout=30.0):
    payload = envelope(body, authorization, meta_session).encode("utf-8")
    raw = (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
           b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(payload)) + payload
    return send_raw(port, raw, timeout)


def session_start(port, password):
    answer = post(port, "<qv:SessionStart><qv:password>%s</qv:password></qv:SessionStart>" % _escape(password),
                  0, 0)
    handle = answer.value("authorization-handle")
    return int(handle) if handle else None


def meta_session_start(port, authorization):
    answer = post(port, "<qv:MetaSessionStart/>", authorization, 0)
    handle = answer.value("metaSession-handle")
    return int(handle) if handle else None


def alive(port):
    """True when the server answers a bare call on a new connection."""
    try:
        answer = post(port, "<qv:SessionStop/>", 0, 0, timeout=20.0)
    except OSError:
        return False
    return answer.status is not None


def _escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
