"""A small client of the server's web service, with zeep reading the service
description (WSDL). It makes the definitions of a comparison (a source and a
target connection to two agent managers, groups of compare pairs over the same
table name on both sides with keys and columns mapped by the server, a job of
those groups, optionally a profile); with --run it runs the job and reads what
the service tells of it; with --clean-up it removes what it made.

usage: sample-definitions.py WSDL URL PASSWORD_FILE SOURCE TARGET JOB
                             GROUP=[PAIR:TABLE[,PAIR:TABLE...]]... [--profile NAME]
                             [--dbms KIND] [--run] [--clean-up]

URL is the server's address (http://HOST:PORT/); SOURCE and TARGET are the
agent managers, as PORT (on 127.0.0.1) or HOST:PORT.

A pair written PAIR:TABLE:delta has delta processing enabled.

Example: sample-definitions.py korvessa.wsdl http://127.0.0.1:4150/ password.txt
         7810 7811 J G1=p1:T G2=q1:U --run --clean-up
Prints one line per step; a fault ends it with status 1.

The order of calls, as the service wants them:
  1. SessionStart (password; the authorization handle comes back in the SOAP
     header), then MetaSessionStart (the metadata-session handle, also in the
     header). Every later call carries both handles in its header.
  2. ConnectionCreate for each side, GroupCreate, ComparePairCreate for each
     pair of the group (system-mapped keys and columns: no lists needed; the
     table's schema is "main" for korvagent), JobCreate with its groups.
  3. RunJobPrepare (a run-job handle), RunJob (the run id (r, 0, 0)).
  4. RunStatsOpen at once, then RunStatsNext while RunJobRunning answers true,
     then RunStatsClose. A reader opened after the run has ended answers
     "RunId (r, 0, 0) does not exist": running statistics live only while the
     run runs or a reader keeps them.
  5. FinishedStatsGetById (r, 0, 0): with depth 1 the job's item, with depth 3
     the items of its compare pairs, each with its own run id (r, g, p).
  6. FinishedStatsGenerateOOSXML with a compare pair's run id (r, g, p), never
     the job's (r, 0, 0): the XML files are written on the server's disk, below
     its data folder; the answer names the folder and the control file.
  7. FinishedStatsGet: the history of the job's runs.
  8. JobDelete, GroupDelete (its compare pairs go with it), ConnectionDelete,
     ProfileDelete; MetaSessionStop, SessionStop.
"""
import sys
import time

from zeep import Client
from zeep.exceptions import Fault

NS = "{http://korvessa.local/ws/2.0}"


def fault_text(fault):
    codes = []
    for item in fault.detail.iter(NS + "item") if fault.detail is not None else []:
        code = item.find(NS + "err-code")
        if code is not None:
            codes.append(code.text)
    return "%s %s" % (fault.message, codes)


def parse(argv):
    options = {"--profile": None, "--dbms": "sarvex"}
    switches = {"--run": False, "--clean-up": False}
    rest = []
    i = 0
    while i < len(argv):
        if argv[i] in options and i + 1 < len(argv):
            options[argv[i]] = argv[i + 1]
            i += 2
        elif argv[i] in switches:
            switches[argv[i]] = True
            i += 1
        else:
            rest.append(argv[i])
            i += 1
    if len(rest) < 7:
        sys.exit(__doc__)
    groups = []
    for spec in rest[6:]:
        name, _, pairs = spec.partition("=")
        members = [tuple(p.split(":", 2)) for p in pairs.split(",") if p]
        if not name or any(len(m) != 2 and (len(m) != 3 or m[2] != "delta") for m in members):
            sys.exit("bad group '%s'\n%s" % (spec, __doc__))
        groups.append((name, members))
    options.update(switches)
    return rest[:6], groups, options


def manager(text):
    """An agent manager given as PORT or HOST:PORT."""
    host, _, port = text.rpartition(":")
    if not port.isdigit() or not 0 < int(port) < 65536:
        sys.exit("bad agent manager '%s': PORT or HOST:PORT\n%s" % (text, __doc__))
    return host or "127.0.0.1", int(port)


def table(name):
    schema = {"name": "qvNameTypeTableInfoSchemaName", "value": "main"}
    return {"table-name": name, "attributes": {"item": [schema]}}


def body(answer):
    """The response's elements by name: the service answers every call with the
    handles in the SOAP header, so zeep answers {header, body}."""
    return answer["body"] if answer is not None else None


def run_id(run, group=0, pair=0):
    return {"run-id": run, "group-num": group, "compare-pair-num": pair}


def text_of(run):
    return "(%d, %d, %d)" % (run["run-id"], run["group-num"], run["compare-pair-num"])


class Sample:
    def __init__(self, service, headers, options):
        self.service = service
        self.headers = headers
        self.options = options

    def call(self, operation, *args, **kwargs):
        return body(getattr(self.service, operation)(*args, _soapheaders=self.headers, **kwargs))

    def define(self, source, target, job, groups):
        for name, (host, port) in (("source", source), ("target", target)):
            self.call("ConnectionCreate", conn={
                "conn": {"name": name, "mgr-name": host, "port": port, "type": self.options["--dbms"]},
                "options": {"item": []}, "handle": 0})
            print("connection %s: manager %s:%d" % (name, host, port))
        if self.options["--profile"]:
            self.call("ProfileCreate", profile={"profile": {"name": self.options["--profile"]}, "handle": 0,
                                                "attributes": {"item": []}})
            print("profile %s" % self.options["--profile"])
        for group, pairs in groups:
            lite = {"name": group, "src-conn-name": "source", "targ-conn-name": "target", "num-compare-pairs": 0}
            self.call("GroupCreate", group={"group": lite, "handle": 0, "compare-pairs": {"item": []}})
            print("group %s" % group)
            for pair, tab, *delta in pairs:
                self.call("ComparePairCreate", group=lite, **{"compare-pair": {
                    "compare-pair": {
                        "name": pair, "src-table": table(tab), "targ-table": table(tab), "enabled": True,
                        "status": "qvCPStatusNeverValidated", "id": 0,
                        "pkey-system-mapped": True, "cols-system-mapped": True,
                        "has-src-partition": False, "has-targ-partition": False,
                        "has-src-enscribe-info": False, "has-targ-enscribe-info": False,
                        "delta-processing-enabled": bool(delta)},
                    "pkey-info-valid": True, "pkey": {"item": []},
                    "cols-info-valid": True, "columns": {"item": []},
                    "system-user-omitted-valid": False, "system-user-omitted": {"item": []},
                    "src-aux-info-valid": False, "src-aux-info": {"info": {"item": []}},
                    "targ-aux-info-valid": False, "targ-aux-info": {"info": {"item": []}},
                    "src-partition-valid": False, "targ-partition-valid": False, "handle": 0}})
                print("compare pair %s/%s: table %s%s" % (group, pair, tab, ", delta processing" if delta else ""))
        self.call("JobCreate", job={"job": {"name": job, "num-groups": len(groups)}, "handle": 0,
                                    "groups": {"item": [{"name": g, "src-conn-name": "source",
                                                         "targ-conn-name": "target", "num-compare-pairs": 0}
                                                        for g, _ in groups]}})
        print("job %s: groups %s" % (job, ", ".join(g for g, _ in groups)))

    def run(self, job):
        handle = self.call("RunJobPrepare", name=job)["run-job-handle"]
        number = self.call("RunJob", **{"run-job-handle": handle})["run-id"]["run-id"]
        print("run %d of job %s started" % (number, job))
        self.watch(number)
        # Depth 1 answers the job's own item, depth 3 the items of its compare pairs.
        items = []
        for depth in (1, 3):
            finished = self.call("FinishedStatsGetById", **{"run-id": run_id(number), "depth": depth})["stats"]
            items += finished["item"] if finished is not None else []
        for item in items:
            kind = item["type"]
            if kind == "qvFinishedStatsJob":
                print("finished job %s %s: %s, %s compare pairs, %s with out-of-sync rows" % (
                    item["name"], text_of(item["run-id"]), item["status"], item["compare-pairs-total"],
                    item["compare-pairs-with-oos"]))
            elif kind == "qvFinishedStatsComparePair":
                print("finished compare pair %s %s: %s rows compared, %s out of sync, report %s" % (
                    item["name"], text_of(item["run-id"]), item["row-comparisons-total"], item["rows-with-oos"],
                    item["report-file-name"]))
        for item in items:
            if item["type"] == "qvFinishedStatsComparePair" and (item["rows-with-oos"] or 0) > 0:
                xml = self.call("FinishedStatsGenerateOOSXML", **{"run-id": item["run-id"]})
                print("out-of-sync XML of %s %s on the server: %s/%s" % (
                    item["name"], text_of(item["run-id"]), xml["oosxml-directory"], xml["oosxml-filename"]))
        history = self.call("FinishedStatsGet", selector={
            "type": "FinishedStatsSelectorTypeCount", "count": 5, "must-use-delta-processing": False},
            view="FinishedStatsViewJobs", names={"item": [job]})["stats"]
        for item in history["item"] if history is not None else []:
            print("history of job %s: run %d %s" % (item["name"], item["run-id"]["run-id"], item["status"]))

    def watch(self, number):
        """Running statistics of the job while it runs."""
        try:
            reader = self.call("RunStatsOpen", type="qvRunningStatsJob", depth=2,
                               **{"run-id": run_id(number)})["run-stats-handle"]
        except Fault as fault:
            # The run ended before the reader was opened.
            print("running statistics: %s" % fault_text(fault))
            reader = None
        seen = {}
        while True:
            running = self.call("RunJobRunning", **{"run-id": run_id(number)})["status"]
            if reader is not None:
                stats = self.call("RunStatsNext", **{"run-stats-handle": reader})["stats"]
                for item in stats["item"] if stats is not None else []:
                    # The reader answers what is still running at every read: say what changed.
                    state = (item["status"], item["compare-status"])
                    if seen.get(text_of(item["run-id"])) != state:
                        seen[text_of(item["run-id"])] = state
                        print("running %s %s: %s %s" % ((item["name"], text_of(item["run-id"])) + state))
            if not running:
                break
            time.sleep(0.2)
        if reader is not None:
            self.call("RunStatsClose", **{"run-stats-handle": reader})

    def clean_up(self, job, groups):
        self.call("JobDelete", name=job)
        for group, _ in groups:
            self.call("GroupDelete", name=group)
        for name in ("source", "target"):
            self.call("ConnectionDelete", name=name)
        if self.options["--profile"]:
            self.call("ProfileDelete", name=self.options["--profile"])
        print("removed job %s, its groups, the connections%s" % (
            job, " and the profile" if self.options["--profile"] else ""))


def main():
    (wsdl, url, password_file, source, target, job), groups, options = parse(sys.argv[1:])
    source, target = manager(source), manager(target)
    with open(password_file) as f:
        password = f.read().rstrip("\n")
    client = Client(wsdl)
    service = client.create_service(client.service._binding.name, url)
    none = {"authorization-handle": 0, "metaSession-handle": 0}
    session = service.SessionStart(password=password, _soapheaders=none)["header"]["authorization-handle"]
    meta = service.MetaSessionStart(_soapheaders={"authorization-handle": session, "metaSession-handle": 0})
    both = {"authorization-handle": session, "metaSession-handle": meta["header"]["metaSession-handle"]}
    sample = Sample(service, both, options)
    try:
        sample.define(source, target, job, groups)
        if options["--run"]:
            sample.run(job)
        if options["--clean-up"]:
            sample.clean_up(job, groups)
    except Fault as fault:
        print("refused: %s" % fault_text(fault))
        return 1
    finally:
        service.MetaSessionStop(_soapheaders=both)
        service.SessionStop(_soapheaders=both)
    return 0


if __name__ == "__main__":
    sys.exit(main())
