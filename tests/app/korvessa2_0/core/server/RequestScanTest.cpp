// The request scan: attributes per element, namespace declarations in scope
// and depth, over texts fed whole and byte by byte.
#include "app/korvessa2_0/core/server/RequestScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// By the cases below, four attributes pass and five fail, three namespace declarations in scope
// pass and four fail, and five levels pass and six fail.
const RequestScan::Limits kLimits = {4, 3, 5};

// Builds a self-closing element, e.g. element(2) gives <e a0='v' a1='v'/>.
std::string element(int attributes, const char* name = "a")
{
    std::string text = "<e";
    for (int i = 0; i < attributes; ++i)
        text += std::string(" ") + name + std::to_string(i) + "='v'";
    return text + "/>";
}

} // namespace

TEST(RequestScan, VerdictsForTextsWholeAndInSingleBytes)
{
    struct Case {
        const char* what;
        std::string text;
        RequestScan::Verdict verdict;
    } cases[] = {
        {"four attributes", element(4), RequestScan::Fine},
        {"five attributes", element(5), RequestScan::TooManyAttributes},
        {"'=' and '>' inside values do not count", "<e a='=>=' b=\"x=y\"/><f c='1'/>", RequestScan::Fine},
        {"three declarations in scope", "<e xmlns='u' xmlns:p='u'><f xmlns:q='u'/></e>", RequestScan::Fine},
        {"four declarations in scope", "<e xmlns='u' xmlns:p='u'><f xmlns:q='u'><g xmlns:r='u'/></f></e>",
         RequestScan::TooManyNamespaces},
        {"declarations leave scope with their element",
         "<e xmlns:p='u' xmlns:q='u'><f xmlns:r='u'></f><g xmlns:s='u'></g></e>", RequestScan::Fine},
        {"xmlnsfoo is an attribute, not a declaration", "<e xmlnsa='1' xmlnsb='1' xmlnsc='1' xmlnsd='1'/>",
         RequestScan::Fine},
        {"five levels", "<a><b><c><d><e></e></d></c></b></a>", RequestScan::Fine},
        {"six levels", "<a><b><c><d><e><f>", RequestScan::TooDeep},
        {"comments and CDATA hide tags",
         "<!-- <e a='1' b='1' c='1' d='1' e='1'> --><a><![CDATA[<e " + element(9).substr(2) + "]]></a>",
         RequestScan::Fine},
        {"a declaration", "<?xml version='1.0' encoding='UTF-8'?>" + element(4), RequestScan::Fine},
        {"comment closed by --->", "<!-- x --->" + element(5), RequestScan::TooManyAttributes},
    };
    // Each text goes into a fresh scan twice, once whole and once a byte at a time, so any state
    // carried between feeds must reach the same verdict.
    for (const Case& c : cases) {
        RequestScan whole(kLimits);
        EXPECT_EQ(c.verdict, whole.feed(c.text.data(), c.text.size())) << c.what;
        RequestScan bytes(kLimits);
        for (char ch : c.text)
            bytes.feed(&ch, 1);
        // The single-byte feeds' return values are ignored, so the byte-by-byte run reads
        // verdict() after the last byte.
        EXPECT_EQ(c.verdict, bytes.verdict()) << c.what << " (byte by byte)";
    }
}

TEST(RequestScan, ResetStartsANewRequest)
{
    RequestScan scan(kLimits);
    const std::string bad = element(5);
    EXPECT_EQ(RequestScan::TooManyAttributes, scan.feed(bad.data(), bad.size()));
    // After a TooManyAttributes verdict, reset lets the same object judge a new, fine request.
    scan.reset();
    const std::string good = element(2);
    EXPECT_EQ(RequestScan::Fine, scan.feed(good.data(), good.size()));
}
