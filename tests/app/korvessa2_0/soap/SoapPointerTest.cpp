// Pointer types: every pointer type of the service has its serializers, a
// pointer of each family travels through the type-id switches and back, and a
// pointer to an array without items is written as no element at all.

#include "WireRoundTrip.h"
#include "WireTestSupport.h"
#include "app/korvessa2_0/soap/ErrorCodeTable.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes the value at `value`, of type `typeId`, as the element "qv:v" through
// soap_putelement, marked first as a message is; `outputMode` adds output
// mode flags.
std::string put(const void* value, int typeId, soap_mode outputMode = 0)
{
    ServiceSoapContext context;
    struct soap* soap = context.get();
    soap_set_omode(soap, outputMode);
    soap->encodingStyle = nullptr;
    std::ostringstream out;
    soap->os = &out;
    soap_markelement(soap, value, typeId);
    EXPECT_EQ(soap_begin_send(soap), SOAP_OK);
    EXPECT_EQ(soap_putelement(soap, value, "qv:v", -1, typeId), SOAP_OK);
    EXPECT_EQ(soap_end_send(soap), SOAP_OK);
    soap->os = nullptr;
    return out.str();
}

// Reads `xml` with soap_getelement, which picks the reader by the element's
// xsi:type, into the context's memory. Null when the read fails.
void* get(struct soap* soap, const std::string& xml, int& typeId)
{
    std::istringstream in(xml);
    soap->is = &in;
    typeId = 0;
    void* value = nullptr;
    if (soap_begin_recv(soap) == SOAP_OK)
        value = soap_getelement(soap, nullptr, &typeId);
    if (value && soap_end_recv(soap))
        value = nullptr;
    soap->is = nullptr;
    return value;
}

// Reads `xml` back with get(), which gives the value that the pointer pointed
// to, and writes that value again as a pointer of type `pointerTypeId`. A text
// value comes as the text itself and is held in a cell of its own. Returns
// "<failed: status>" when the read fails.
std::string getAndPutAgain(const std::string& xml, int pointerTypeId, bool text, int& valueTypeId)
{
    ServiceSoapContext context;
    void* value = get(context.get(), xml, valueTypeId);
    if (!value)
        return "<failed: " + std::to_string(context.get()->error) + ">";
    if (!text)
        return put(&value, pointerTypeId);
    char* chars = static_cast<char*>(value);
    char** cell = &chars;
    return put(&cell, pointerTypeId);
}

// The pointer serializers that the generated header declares.
std::set<std::string> declaredPointerWriters()
{
    std::ifstream file(KORV_SOAP_GEN_DIR "/soapH.h");
    EXPECT_TRUE(file) << KORV_SOAP_GEN_DIR;
    std::stringstream text;
    text << file.rdbuf();
    const std::string header = text.str();
    std::set<std::string> names;
    const std::regex declaration("int SOAP_FMAC4 soap_out_(PointerTo\\w+)\\(struct soap\\*");
    for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(SoapPointer, EveryPointerTypeHasItsSerializers)
{
    const std::set<std::string> declared = declaredPointerWriters();
    // 147 pointer types to the service's data types, arrays, enumerations,
    // numbers, texts, qv:Enumeration, operation responses and SOAP-ENV fault
    // parts, 229 to the error element types, and the one to xsd:QName.
    EXPECT_EQ(declared.size(), 147u + 229u + 1u);
    std::size_t errorElements = 0;
    for (std::size_t i = 0; i < errorCodeEntryCount(); ++i) {
        const std::string name = std::string("PointerToqv__") + errorCodeEntries()[i].name;
        EXPECT_EQ(declared.count(name), 1u) << name;
        ++errorElements;
    }
    EXPECT_EQ(errorElements, 229u);
    for (const char* name :
         {"PointerToqv__SessionStartResponse", "PointerToqv__RunJobResponse", "PointerToqv__FavoriteGetResponse",
          "PointerToqv__Enumeration", "PointerToxsd__QName", "PointerToqv__RunPair", "PointerToqv__ArrayOfRunFlags",
          "PointerToqv__ComparisonPhase", "PointerToxsd__unsignedLong", "PointerToSOAP_ENV__Detail"})
        EXPECT_EQ(declared.count(name), 1u) << name;
}

struct PointerCase {
    const char* family;
    int pointerTypeId;
    const void* cell; // address of the pointer
    // Type id of the value that soap_getelement reads back; 0: not checked
    // (name matching reads an xsd:QName as the first of the QName types).
    int valueTypeId;
    bool text; // the value is a text (read back as the text itself)
    std::vector<std::string> written; // fragments the written element holds
};

TEST(SoapPointer, EachFamilyTravelsThroughTheTypeSwitches)
{
    qv__RunPair runPair;
    runPair.group_id = 3;
    runPair.compare_pair_id = 4;
    runPair.delta_run_id = 5;
    qv__RunPair* runPairCell = &runPair;

    char* names[] = {const_cast<char*>("first"), const_cast<char*>("")};
    qv__ArrayOfName array;
    array.__ptr = names;
    array.__size = 2;
    qv__ArrayOfName* arrayCell = &array;

    qv__ComparisonPhase phase = qvComparisonPhaseSorting;
    qv__ComparisonPhase* phaseCell = &phase;

    ULONG64 big = 18446744073709551615ULL;
    ULONG64* bigCell = &big;

    qv__RunJobResponse response;
    response.run_id.run_id = 7;
    response.run_id.group_num = 8;
    response.run_id.compare_pair_num = 9;
    qv__RunJobResponse* responseCell = &response;

    char* errorName = const_cast<char*>("qv:ErrStillReferenced");
    char** errorCell = &errorName;

    char* settingKind = const_cast<char*>("qv:BooleanSetting");
    char** settingKindCell = &settingKind;

    const std::vector<PointerCase> cases = {
        {"data type",
         SOAP_TYPE_PointerToqv__RunPair,
         &runPairCell,
         SOAP_TYPE_qv__RunPair,
         false,
         {" xsi:type=\"qv:RunPair\">", "<qv:group-id xsi:type=\"xsd:int\">3</qv:group-id>",
          "<qv:delta-run-id xsi:type=\"xsd:int\">5</qv:delta-run-id>"}},
        {"array",
         SOAP_TYPE_PointerToqv__ArrayOfName,
         &arrayCell,
         SOAP_TYPE_qv__ArrayOfName,
         false,
         {" xsi:type=\"qv:ArrayOfName\">", "<qv:item xsi:type=\"xsd:string\">first</qv:item>",
          "<qv:item xsi:type=\"xsd:string\"/>"}},
        {"enumeration",
         SOAP_TYPE_PointerToqv__ComparisonPhase,
         &phaseCell,
         SOAP_TYPE_qv__ComparisonPhase,
         false,
         {" xsi:type=\"qv:ComparisonPhase\">", ">qvComparisonPhaseSorting</qv:v>"}},
        {"number",
         SOAP_TYPE_PointerToxsd__unsignedLong,
         &bigCell,
         SOAP_TYPE_xsd__unsignedLong,
         false,
         {" xsi:type=\"xsd:unsignedLong\">", ">18446744073709551615</qv:v>"}},
        {"response wrapper",
         SOAP_TYPE_PointerToqv__RunJobResponse,
         &responseCell,
         SOAP_TYPE_qv__RunJobResponse,
         false,
         {" xsi:type=\"qv:RunJobResponse\">", "<qv:run-id xsi:type=\"qv:RunId\">",
          "<qv:compare-pair-num xsi:type=\"xsd:int\">9</qv:compare-pair-num>"}},
        {"error element",
         SOAP_TYPE_PointerToqv__ErrStillReferenced,
         &errorCell,
         0,
         true,
         {" xsi:type=\"xsd:QName\">", ">qv:ErrStillReferenced</qv:v>"}},
        {"settings kind",
         SOAP_TYPE_PointerToqv__Enumeration,
         &settingKindCell,
         0,
         true,
         {" xsi:type=\"xsd:QName\">", ">qv:BooleanSetting</qv:v>"}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.family);
        const std::string xml = put(c.cell, c.pointerTypeId);
        for (const std::string& fragment : c.written)
            EXPECT_NE(xml.find(fragment), std::string::npos) << fragment << " in " << xml;
        // Read back through the switch and written again: the same bytes.
        int valueTypeId = 0;
        EXPECT_EQ(getAndPutAgain(xml, c.pointerTypeId, c.text, valueTypeId), xml);
        if (c.valueTypeId) {
            EXPECT_EQ(valueTypeId, c.valueTypeId);
        }
    }

    // A null pointer of any family writes nothing.
    qv__RunJobResponse* noResponse = nullptr;
    EXPECT_EQ(put(&noResponse, SOAP_TYPE_PointerToqv__RunJobResponse), "");
    char** noError = nullptr;
    EXPECT_EQ(put(&noError, SOAP_TYPE_PointerToqv__ErrStillReferenced), "");
}

TEST(SoapPointer, PointerToArrayWithoutItemsIsWrittenAsNullPointer)
{
    qv__ArrayOfName noItems; // item pointer null, no items
    qv__ArrayOfName* cell = &noItems;
    qv__ArrayOfName* null = nullptr;
    EXPECT_EQ(put(&cell, SOAP_TYPE_PointerToqv__ArrayOfName), put(&null, SOAP_TYPE_PointerToqv__ArrayOfName));
    EXPECT_EQ(put(&cell, SOAP_TYPE_PointerToqv__ArrayOfName), "");
    // Where null pointers are written as nil elements, so is this one.
    EXPECT_EQ(put(&cell, SOAP_TYPE_PointerToqv__ArrayOfName, SOAP_XML_NIL),
              put(&null, SOAP_TYPE_PointerToqv__ArrayOfName, SOAP_XML_NIL));
    EXPECT_NE(put(&null, SOAP_TYPE_PointerToqv__ArrayOfName, SOAP_XML_NIL), "");

    // As a field: the element is left out, so the field reads back null, not
    // as an empty array; an array with an item pointer and no items is still
    // written, as an empty element.
    for (bool withItemPointer : {false, true}) {
        SCOPED_TRACE(withItemPointer ? "item pointer, no items" : "null item pointer");
        qv__ConfigItemPair none;
        qv__ArrayOfConfigItemPair choices; // no items
        if (withItemPointer)
            choices.__ptr = &none;
        ServiceSoapContext writer;
        qv__ConfigItem item;
        soap_default_qv__ConfigItem(writer.get(), &item);
        item.enumeration_values = &choices;
        const std::string xml = put(&item, SOAP_TYPE_qv__ConfigItem);
        EXPECT_EQ(countOf(xml, "qv:enumeration-values"), withItemPointer ? 1 : 0) << xml;

        ServiceSoapContext reader;
        int typeId = 0;
        auto* back = static_cast<qv__ConfigItem*>(get(reader.get(), xml, typeId));
        ASSERT_NE(back, nullptr) << reader.get()->error;
        EXPECT_EQ(typeId, SOAP_TYPE_qv__ConfigItem);
        if (withItemPointer) {
            ASSERT_NE(back->enumeration_values, nullptr);
            EXPECT_EQ(back->enumeration_values->__size, 0);
        } else {
            EXPECT_EQ(back->enumeration_values, nullptr);
        }
    }
}

TEST(SoapPointer, ErrorCodeOutsideTheNamedRangeReadsAsItsNumber)
{
    for (const char* number : {"234", "-1", "2147483647"}) {
        WireResult r = wireRoundTrip("qv:ErrorCode", "<qv:v" + kNs + ">" + number + "</qv:v>");
        ASSERT_EQ(r.status, SOAP_OK) << number;
        EXPECT_EQ(textOf(r.xml, "qv:v"), number);
        // Also as the code of an error in a fault's error list.
        WireResult error =
            wireRoundTrip("qv:Error", "<qv:v" + kNs + "><qv:err-code>" + std::string(number) + "</qv:err-code></qv:v>");
        ASSERT_EQ(error.status, SOAP_OK) << number;
        EXPECT_EQ(textOf(error.xml, "qv:err-code"), number);
        // Reading strictly keeps to the enumeration's range.
        WireOptions strict;
        strict.strict = true;
        EXPECT_EQ(wireRoundTrip("qv:ErrorCode", "<qv:v" + kNs + ">" + number + "</qv:v>", strict).status, SOAP_TYPE);
    }
}

} // namespace
