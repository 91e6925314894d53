"""A client nobody here wrote: zeep, from the generated WSDL, against a running
server. Prints one line per step; exits non-zero at the first surprise.

usage: zeep_client.py WSDL URL PASSWORD
"""
import sys

from zeep import Client
from zeep.exceptions import Fault

NS = "{http://korvessa.local/ws/2.0}"


def handles(result):
    header = result["header"]
    return int(header["authorization-handle"]), int(header["metaSession-handle"])


def main():
    wsdl, url, password = sys.argv[1:4]
    client = Client(wsdl)
    binding = client.service._binding.name
    service = client.create_service(binding, url)

    try:
        service.SessionStart(password=password + "-wrong",
                             _soapheaders={"authorization-handle": 0, "metaSession-handle": 0})
        print("wrong password accepted")
        return 1
    except Fault as fault:
        codes = [e.find(NS + "err-code").text for e in fault.detail.iter(NS + "item")
                 if e.find(NS + "err-code") is not None]
        print("wrong password:", fault.code, codes)

    result = service.SessionStart(password=password,
                                  _soapheaders={"authorization-handle": 0, "metaSession-handle": 0})
    session, meta = handles(result)
    print("session", session != 0, meta)
    result = service.MetaSessionStart(_soapheaders={"authorization-handle": session, "metaSession-handle": 0})
    session, meta = handles(result)
    print("meta session", meta != 0)
    both = {"authorization-handle": session, "metaSession-handle": meta}
    result = service.Describe(type="qvConnectionSettings", _soapheaders=both)
    item = result["body"]["groups"]["item"][0]["subGroups"]["item"][0]["configItems"]["item"][0]
    print("describe", result["body"]["name"], item["name"], item["default-integer-value"])

    # Definitions written and read back through the generated types.
    conn = {"conn": {"name": "zc", "mgr-name": "127.0.0.1", "port": 7600, "type": "sarvex"},
            "options": {"item": [{"name": "qvNameTypeConnectionUsername", "value": "zu"},
                                 {"name": "qvNameTypeConnectionAgentTimeout", "value": "7200"}]},
            "handle": 0}
    service.ConnectionCreate(conn=conn, _soapheaders=both)
    got = service.ConnectionGet(name="zc", _soapheaders=both)["body"]["conn"]
    options = sorted((o["name"], o["value"]) for o in got["options"]["item"])
    print("connection", got["conn"]["name"], got["conn"]["port"], got["handle"] != 0, options)
    profile = {"profile": {"name": "zp"}, "handle": 0,
               "attributes": {"item": [{"name": "qvNameTypeCOOSConfirmDelaySecs", "value": "45"}]}}
    service.ProfileCreate(profile=profile, _soapheaders=both)
    got = service.ProfileGet(name="zp", _soapheaders=both)["body"]["profile"]
    delay = [a["value"] for a in got["attributes"]["item"] if a["name"] == "qvNameTypeCOOSConfirmDelaySecs"]
    print("profile", got["profile"]["name"], delay)

    service.MetaSessionStop(_soapheaders=both)
    service.SessionStop(_soapheaders=both)
    print("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
