#!/usr/bin/python3
"""Operation fuzzer: walks the service description (the WSDL the build makes)
and sends every operation through the real listener with edge values: each
enumeration value and one past the last, empty, huge and negative numbers,
empty and 10 000-character strings, missing and repeated elements, and handles
taken from another session. It stops at the first call after which the server
no longer answers and prints that call.

    fuzz_operations.py --wsdl build/.../qv.wsdl --port 4150 --password-file ROOT/shared/conf/password.txt \
        --seconds 1800 --max-calls 200000 [--seed N] [--log FILE]

Runs against a server on loopback only; bounded in time and in calls. Never
sends Shutdown. Exit status 0 when the bounds were reached with the server
answering, 1 when the server stopped answering, 2 on bad arguments.
"""

import argparse
import random
import sys
import time
import xml.etree.ElementTree as ET

import soapwire

XSD = "{http://www.w3.org/2001/XMLSchema}"
WSDL = "{http://schemas.xmlsoap.org/wsdl/}"

# Operations never sent: Shutdown ends the server by design.
SKIPPED = {"Shutdown"}
# Elements whose large values only make a serving thread wait (a sleep in
# milliseconds, a wait for a run): kept small so one call stays short.
SHORT_WAITS = {"sleep-seconds"}

NUMBER_EDGES = ["0", "1", "-1", "2147483647", "-2147483648", "2147483648", "99999999999999999999", "",
                "18446744073709551615", "abc"]
STRING_EDGES = ["", "x" * 10000, "a\tb", "../..", "$default", "' OR 1=1 --", "\u00e9\u00e8", " "]
BOOLEAN_EDGES = ["true", "false", "1", "0", "", "maybe"]


class Schema:
    def __init__(self, path):
        root = ET.parse(path).getroot()
        schema = root.find("%stypes/%sschema" % (WSDL, XSD))
        self.simple = {}
        self.complex = {}
        self.elements = {}
        for node in schema:
            name = node.get("name")
            if node.tag == XSD + "simpleType":
                restriction = node.find(XSD + "restriction")
                values = [e.get("value") for e in restriction.findall(XSD + "enumeration")] if restriction is not None else []
                self.simple[name] = (restriction.get("base") if restriction is not None else "xsd:string", values)
            elif node.tag == XSD + "complexType":
                self.complex[name] = self._fields(node)
            elif node.tag == XSD + "element":
                inner = node.find(XSD + "complexType")
                self.elements[name] = self._fields(inner) if inner is not None else []
        self.operations = [op.get("name") for op in root.find(WSDL + "portType").findall(WSDL + "operation")]

    def _fields(self, node):
        fields = []
        for e in node.iter(XSD + "element"):
            fields.append({
                "name": e.get("name"),
                "type": e.get("type"),
                "min": int(e.get("minOccurs", "1")),
                "max": e.get("maxOccurs", "1"),
            })
        return fields


class Generator:
    """Builds request bodies: a plain value for every field, with at most one
    field given an edge value or a changed number of occurrences."""

    def __init__(self, schema, rng, foreign_handles):
        self.schema = schema
        self.rng = rng
        self.foreign_handles = foreign_handles

    def leaf_edges(self, field):
        t = field["type"]
        local = t.split(":", 1)[1]
        if t.startswith("qv:") and local in self.schema.simple:
            base, values = self.schema.simple[local]
            if values:
                return values + ["notAValue", "", str(len(values))]
            return ["0", "", "x"]
        if "handle" in field["name"]:
            return ["0", "1", "18446744073709551615", "-1", ""] + [str(h) for h in self.foreign_handles[-8:]]
        if local in ("int", "long", "unsignedLong", "unsignedInt", "short", "double", "float"):
            return NUMBER_EDGES
        if local == "boolean":
            return BOOLEAN_EDGES
        if local == "dateTime":
            return ["", "2026-13-45T99:99:99Z", "0000-00-00T00:00:00", "9999-12-31T23:59:59Z", "x"]
        return STRING_EDGES

    def plain(self, field):
        t = field["type"]
        local = t.split(":", 1)[1]
        if t.startswith("qv:") and local in self.schema.simple:
            values = self.schema.simple[local][1]
            return self.rng.choice(values) if values else "0"
        if "handle" in field["name"] and self.foreign_handles and self.rng.random() < 0.3:
            return str(self.rng.choice(self.foreign_handles))
        if local in ("int", "long", "short"):
            return str(self.rng.choice([0, 1, 2, 5, 100]))
        if local in ("unsignedLong", "unsignedInt"):
            return str(self.rng.choice([0, 1]))
        if local == "boolean":
            return self.rng.choice(["true", "false"])
        if local == "dateTime":
            return "2026-01-01T00:00:00Z"
        return self.rng.choice(["fz", "G1", "source", "$default", "T"])

    def fields_of(self, field):
        local = field["type"].split(":", 1)[1]
        if field["type"].startswith("qv:") and local in self.schema.complex:
            return self.schema.complex[local]
        return None

    def body(self, operation, depth_limit=4):
        fields = self.schema.elements.get(operation, [])
        paths = self._leaf_paths(fields, (), depth_limit)
        target = self.rng.choice(paths) if paths and self.rng.random() < 0.9 else None
        mutation = None
        if target is not None:
            mutation = self.rng.choice(["edge", "edge", "edge", "missing", "repeated"])
        inner = self._render(fields, (), target, mutation, depth_limit)
        return "<qv:%s>%s</qv:%s>" % (operation, inner, operation), (target, mutation)

    def _leaf_paths(self, fields, prefix, depth):
        paths = []
        for f in fields:
            path = prefix + (f["name"],)
            paths.append(path)
            sub = self.fields_of(f)
            if sub is not None and depth > 0:
                paths.extend(self._leaf_paths(sub, path, depth - 1))
        return paths

    def _render(self, fields, prefix, target, mutation, depth):
        out = []
        for f in fields:
            path = prefix + (f["name"],)
            on_target = target == path
            if on_target and mutation == "missing":
                continue
            optional = f["min"] == 0
            if optional and not on_target and not self._leads(path, target) and self.rng.random() < 0.5:
                continue
            count = 1
            if f["max"] == "unbounded":
                count = self.rng.choice([0, 1, 2, 3]) if not self._leads(path, target) else max(1, self.rng.choice([1, 2]))
            if on_target and mutation == "repeated":
                count = self.rng.choice([2, 3, 50])
            for _ in range(count):
                out.append(self._one(f, path, target, mutation, depth, on_target))
        return "".join(out)

    def _leads(self, path, target):
        return target is not None and len(target) > len(path) and target[:len(path)] == path

    def _one(self, f, path, target, mutation, depth, on_target):
        name = f["name"]
        sub = self.fields_of(f)
        if sub is not None:
            if depth <= 0:
                return "<qv:%s/>" % name
            if on_target and mutation == "edge":
                return self.rng.choice(['<qv:%s/>' % name, '<qv:%s xsi:nil="true"/>' % name,
                                        "<qv:%s>junk</qv:%s>" % (name, name)])
            return "<qv:%s>%s</qv:%s>" % (name, self._render(sub, path, target, mutation, depth - 1), name)
        if on_target and mutation == "edge":
            value = self.rng.choice(self.leaf_edges(f))
        else:
            value = self.plain(f)
        if name in SHORT_WAITS:
            value = str(self.rng.choice([0, 1, 10]))
        return "<qv:%s>%s</qv:%s>" % (name, soapwire._escape(value), name)


def handles_in(text):
    import re
    found = []
    for m in re.finditer(r"<(?:qv:)?([A-Za-z-]*handle)(?:\s[^>]*)?>(\d+)</", text):
        value = int(m.group(2))
        if value not in (0, 18446744073709551615):
            found.append(value)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wsdl", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--max-calls", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--log", default=None)
    args = parser.parse_args()

    with open(args.password_file, "rb") as f:
        password = f.read().decode("utf-8")
    if password.endswith("\n"):
        password = password[:-1]
    schema = Schema(args.wsdl)
    rng = random.Random(args.seed)
    log = open(args.log, "a") if args.log else None
    operations = [op for op in schema.operations if op not in SKIPPED]

    # Session A makes handles; session B (the caller) is offered them. The
    # sessions replaced are stopped, so the session table never fills.
    current = []
    prepared = {}

    def new_sessions():
        if "handle" in prepared:
            soapwire.post(args.port, "<qv:RunJob><qv:run-job-handle>%d</qv:run-job-handle></qv:RunJob>" %
                          prepared["handle"], prepared["auth"], 0)
            prepared.clear()
        for old in current:
            auth, meta = old
            if meta:
                soapwire.post(args.port, "<qv:MetaSessionStop/>", auth, meta)
            soapwire.post(args.port, "<qv:SessionStop/>", auth, 0)
        del current[:]
        a = soapwire.session_start(args.port, password)
        b = soapwire.session_start(args.port, password)
        if a is None or b is None:
            return None
        made = (a, soapwire.meta_session_start(args.port, a), b, soapwire.meta_session_start(args.port, b))
        current.extend([(made[0], made[1]), (made[2], made[3])])
        return made

    # What a successful call made is given back at once, so that the
    # server-wide tables (sessions, metadata sessions, run jobs, readers; a
    # few hundred entries that expire only after an hour idle) never fill and
    # later calls still reach the operations.
    def cleanup(operation, answer, auth, meta):
        if answer.status != 200:
            return
        if operation == "SessionStart":
            made = answer.value("authorization-handle")
            if made and made != "0":
                soapwire.post(args.port, "<qv:SessionStop/>", int(made), 0)
        elif operation == "MetaSessionStart":
            made = answer.value("metaSession-handle")
            if made and made != "0":
                soapwire.post(args.port, "<qv:MetaSessionStop/>", auth, int(made))
        elif operation == "RunJobPrepare":
            made = answer.value("run-job-handle")
            if made:
                # RunJob always removes the run job; a plan of the fuzzer's
                # names has nothing to run or fails at its agents.
                soapwire.post(args.port, "<qv:RunJob><qv:run-job-handle>%s</qv:run-job-handle></qv:RunJob>" % made,
                              auth, meta)
        elif operation == "RunStatsOpen":
            made = answer.value("run-stats-handle")
            if made:
                soapwire.post(args.port, "<qv:RunStatsClose><qv:run-stats-handle>%s</qv:run-stats-handle>"
                              "</qv:RunStatsClose>" % made, auth, meta)

    foreign = []
    sessions = new_sessions()
    if sessions is None:
        print("fuzz: the server does not admit a session (port %d)" % args.port)
        return 2
    start = time.monotonic()
    calls = 0
    statuses = {}
    codes = {}
    print("fuzz: seed %d, %d operations" % (args.seed, len(operations)), flush=True)
    while calls < args.max_calls and time.monotonic() - start < args.seconds:
        if calls % 200 == 0:
            refreshed = new_sessions()
            if refreshed is None:
                print("fuzz: sessions cannot be started any more after %d calls" % calls)
                return 1 if not soapwire.alive(args.port) else 0
            sessions = refreshed
            # Session A lists and prepares so that there are handles to borrow.
            a, meta_a = sessions[0], sessions[1]
            foreign.extend(handles_in(soapwire.post(args.port, "<qv:ConnectionListOpen/>", a, meta_a).text))
            # One run job of session A at a time, offered to session B.
            made = handles_in(soapwire.post(args.port, "<qv:RunJobPrepare><qv:name>J</qv:name></qv:RunJobPrepare>",
                                            a, meta_a).text)
            made = [h for h in made if h not in (a, meta_a)]
            if made:
                prepared.update(handle=made[0], auth=a)
                foreign.append(made[0])
            foreign.extend([a, meta_a])
            foreign = foreign[-32:]
        gen = Generator(schema, rng, foreign)
        operation = rng.choice(operations)
        body, (target, mutation) = gen.body(operation)
        a, meta_a, b, meta_b = sessions
        choice = rng.random()
        if choice < 0.8:
            auth, meta = b, meta_b
        elif choice < 0.9:
            auth, meta = b, meta_a
        else:
            auth, meta = rng.choice([(None, None), (0, 0), (a, meta_b)])
        throwaway = None
        if operation == "SessionStop" and auth not in (None, 0):
            # A stopped session's metadata sessions serve nobody until they
            # expire: stop a session made for the purpose instead.
            throwaway = soapwire.session_start(args.port, password)
            auth, meta = throwaway, 0
        try:
            answer = soapwire.post(args.port, body, auth, meta, timeout=60.0)
        except OSError as e:
            answer = soapwire.Answer(None, str(e), closed_without_answer=True)
        calls += 1
        key = answer.status if answer.status is not None else ("timeout" if answer.timed_out else "closed")
        statuses[key] = statuses.get(key, 0) + 1
        first_code = (answer.codes() or [""])[0]
        codes[first_code] = codes.get(first_code, 0) + 1
        if log:
            log.write("%d %s %s %s %s %s\n" % (calls, operation, key, first_code, target, mutation))
        if answer.status is None:
            if not soapwire.alive(args.port):
                print("fuzz: the server stopped answering after call %d (%s, %s of %s):\n%s" %
                      (calls, operation, mutation, target, body[:4000]), flush=True)
                return 1
            print("fuzz: call %d (%s) got no HTTP answer (%s) but the server still answers" %
                  (calls, operation, key), flush=True)
            if answer.status is None and not answer.timed_out:
                print(body[:2000], flush=True)
        if "-Response" in body:
            pass
        cleanup(operation, answer, auth, meta)
        if operation in ("SessionStop", "MetaSessionStop") or "ErrBadAuthHandle" in answer.text:
            sessions = new_sessions() or sessions
        if calls % 1000 == 0:
            print("fuzz: %d calls, %.0f s, answers %s" % (calls, time.monotonic() - start, statuses), flush=True)
    print("fuzz: clean: %d calls in %.0f s, answers %s" % (calls, time.monotonic() - start, statuses), flush=True)
    print("fuzz: first error codes: %s" % sorted(codes.items(), key=lambda kv: -kv[1]), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
