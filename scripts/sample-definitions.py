"""Makes the definitions of a comparison through the server's web service,
with zeep reading the service description (WSDL): a source and a target
connection to two agent managers, groups of compare pairs (the same table
name on both sides, keys and columns mapped by the server) and a job of those
groups, optionally a profile.

usage: sample-definitions.py WSDL URL PASSWORD_FILE SOURCE_PORT TARGET_PORT JOB
                             GROUP=[PAIR:TABLE[,PAIR:TABLE...]]... [--profile NAME]
                             [--dbms KIND]

A pair written PAIR:TABLE:delta has delta processing enabled.

Example: sample-definitions.py korvessa.wsdl http://127.0.0.1:4150/ password.txt
         7810 7811 J G1=p1:T G2=q1:U
Prints one line per definition made; a fault ends it with status 1.
"""
import sys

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
    rest = []
    i = 0
    while i < len(argv):
        if argv[i] in options and i + 1 < len(argv):
            options[argv[i]] = argv[i + 1]
            i += 2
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
    return rest[:6], groups, options


def table(name):
    schema = {"name": "qvNameTypeTableInfoSchemaName", "value": "main"}
    return {"table-name": name, "attributes": {"item": [schema]}}


def main():
    (wsdl, url, password_file, source_port, target_port, job), groups, options = parse(sys.argv[1:])
    with open(password_file) as f:
        password = f.read().rstrip("\n")
    client = Client(wsdl)
    service = client.create_service(client.service._binding.name, url)
    none = {"authorization-handle": 0, "metaSession-handle": 0}
    session = service.SessionStart(password=password, _soapheaders=none)["header"]["authorization-handle"]
    meta = service.MetaSessionStart(_soapheaders={"authorization-handle": session, "metaSession-handle": 0})
    both = {"authorization-handle": session, "metaSession-handle": meta["header"]["metaSession-handle"]}
    try:
        for name, port in (("source", source_port), ("target", target_port)):
            service.ConnectionCreate(conn={
                "conn": {"name": name, "mgr-name": "127.0.0.1", "port": int(port), "type": options["--dbms"]},
                "options": {"item": []}, "handle": 0}, _soapheaders=both)
            print("connection %s: manager 127.0.0.1:%s" % (name, port))
        if options["--profile"]:
            service.ProfileCreate(profile={"profile": {"name": options["--profile"]}, "handle": 0,
                                           "attributes": {"item": []}}, _soapheaders=both)
            print("profile %s" % options["--profile"])
        for group, pairs in groups:
            lite = {"name": group, "src-conn-name": "source", "targ-conn-name": "target", "num-compare-pairs": 0}
            service.GroupCreate(group={"group": lite, "handle": 0, "compare-pairs": {"item": []}},
                                _soapheaders=both)
            print("group %s" % group)
            for pair, tab, *delta in pairs:
                service.ComparePairCreate(group=lite, _soapheaders=both, **{"compare-pair": {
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
        service.JobCreate(job={"job": {"name": job, "num-groups": len(groups)}, "handle": 0,
                               "groups": {"item": [{"name": g, "src-conn-name": "source",
                                                    "targ-conn-name": "target", "num-compare-pairs": 0}
                                                   for g, _ in groups]}}, _soapheaders=both)
        print("job %s: groups %s" % (job, ", ".join(g for g, _ in groups)))
    except Fault as fault:
        print("definition refused: %s" % fault_text(fault))
        return 1
    finally:
        service.MetaSessionStop(_soapheaders=both)
        service.SessionStop(_soapheaders=both)
    return 0


if __name__ == "__main__":
    sys.exit(main())
