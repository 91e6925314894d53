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
    service.MetaSessionStop(_soapheaders=both)
    service.SessionStop(_soapheaders=both)
    print("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
