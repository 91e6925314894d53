#!/usr/bin/python3
"""A client that nobody here wrote (python3-zeep) uses the generated WSDL.

Usage: zeep_wsdl_test.py <qv.wsdl> <korv_soap_wire>

Checks that zeep loads the WSDL, sees the 82 operations in dispatch order with
request elements qv:<Op> and response elements qv:<Op>Response, builds a
SessionStart request that the generated server-side reader (korv_soap_wire)
reads back with its password, and reads a response that the generated writer
wrote.
"""
import subprocess
import sys

import zeep
from lxml import etree

NS = "http://korvessa.local/ws/2.0"
OPERATIONS = """
SessionStart SessionStop
MetaSessionStart MetaSessionStop CheckMgrConnection CheckDbConnection GetDbDatatypes ConnStart ConnStop
ConnMetaListOpen ConnMetaListClose ConnMetaListNext ConnMetaWork
Shutdown Admin
ConnectionListOpen ConnectionListClose ConnectionListNext ConnectionCreate ConnectionDelete ConnectionUpdate
ConnectionGet
GroupListOpen GroupListClose GroupListNext GroupCreate GroupDelete GroupUpdate GroupGet
ProfileListOpen ProfileListClose ProfileListNext ProfileCreate ProfileDelete ProfileUpdate ProfileGet
JobListOpen JobListClose JobListNext JobCreate JobDelete JobUpdate JobGet
ComparePairCreate ComparePairDeleteById ComparePairUpdateById
ComparePairGetById
ComparePairGetSystemMappingById ComparePairGetSystemMapping ComparePairValidate ComparePairValidateById
Describe
RunJobPrepare RunJobDescribe RunJobListOpen RunJobListClose RunJobListNext RunJobModify RunJob RunJobCancel
RunJobRunning
RunStatsOpen RunStatsClose RunStatsNext
FinishedStatsGet FinishedStatsGetById FinishedStatsGenerateOOSXML PerformanceStatsGet
UserPreferenceListOpen UserPreferenceListClose UserPreferenceListNext UserPreferenceCreate UserPreferenceDelete
UserPreferenceUpdate UserPreferenceGet
FavoriteListOpen FavoriteListClose FavoriteListNext FavoriteCreate FavoriteDelete FavoriteUpdate FavoriteGet
""".split()


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        fail("usage: zeep_wsdl_test.py <qv.wsdl> <korv_soap_wire>")
    wsdl, wire_tool = sys.argv[1], sys.argv[2]
    client = zeep.Client(wsdl)

    ports = [port for service in client.wsdl.services.values() for port in service.ports.values()]
    if len(ports) != 1:
        fail("expected one port, found %d" % len(ports))
    operations = ports[0].binding._operations
    names = list(operations.keys())
    if len(OPERATIONS) != 82 or names != OPERATIONS:
        fail("operations differ from the dispatch order: %s" % names)
    for name in names:
        operation = operations[name]
        request = operation.input.body.qname
        response = operation.output.body.qname
        if request != etree.QName(NS, name) or response != etree.QName(NS, name + "Response"):
            fail("%s: request %s, response %s" % (name, request, response))

    password = "s3cr\u00e9t & <\u6771\u4eac>"
    envelope = client.create_message(client.service, "SessionStart", password=password)
    request = etree.tostring(envelope, xml_declaration=True, encoding="UTF-8")
    read = subprocess.run([wire_tool, "--envelope", "qv:SessionStart"], input=request,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if read.returncode != 0:
        fail("the server-side reader refused zeep's request: %s\n%s" % (read.stderr.decode(), request.decode()))
    written = etree.fromstring(read.stdout.strip())
    got = written.findtext(".//{%s}SessionStart/{%s}password" % (NS, NS))
    if got != password:
        fail("password read back as %r from %s" % (got, read.stdout.decode()))

    # The other way: a response as the generated writer writes it (xsi:type on
    # every element, "qv:item" array items, header handles) is read by zeep.
    names = ["a\u00e9", "", "c"]
    items = "".join("<qv:item>%s</qv:item>" % n for n in names)
    response = ('<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:qv="%s">'
                "<SOAP-ENV:Header><qv:authorization-handle>9</qv:authorization-handle></SOAP-ENV:Header>"
                "<SOAP-ENV:Body><qv:FavoriteListNextResponse><qv:favorites>%s</qv:favorites>"
                "</qv:FavoriteListNextResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>" % (NS, items))
    written = subprocess.run([wire_tool, "--envelope", "qv:FavoriteListNextResponse"],
                             input=response.encode("utf-8"), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             check=False)
    if written.returncode != 0:
        fail("the generated writer refused the response: %s" % written.stderr.decode())
    envelope = etree.fromstring(written.stdout.strip())
    result = operations["FavoriteListNext"].output.deserialize(envelope)
    # The WSDL declares the handles as header parts, so zeep answers header and
    # body apart; the header carries the handles as written.
    if result["header"]["authorization-handle"] != 9:
        fail("zeep read the header as %r" % (result["header"],))
    got = list(result["body"]["favorites"]["item"])
    if got != [n or None for n in names]:  # zeep gives an empty text as None
        fail("zeep read the response as %r from %s" % (got, written.stdout.decode()))
    print("zeep: 82 operations in dispatch order; SessionStart request read back with its password;"
          " a generated response read by zeep")


if __name__ == "__main__":
    main()
