#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Watches a request body as it arrives for what makes the SOAP runtime's
// element scan expensive: it compares every attribute of an element with the
// ones before it and looks prefixes up through every namespace declaration in
// scope, so work grows with the square of those counts. A request over any
// limit is refused before the runtime parses that far.
//
// The scan is a small state machine over bytes; it keeps no copy of the text
// and may be fed in pieces of any size. It does not check well-formedness:
// that stays the runtime's job.
class RequestScan {
public:
    enum Verdict { Fine, TooManyAttributes, TooManyNamespaces, TooDeep };

    struct Limits {
        uint32_t attributesPerElement; // namespace declarations included
        uint32_t namespacesInScope;
        uint32_t depth;
    };

    explicit RequestScan(const Limits& limits) : limits_(limits) { }

    // Starts over for a new request.
    void reset();
    // Scans the next bytes; once a verdict other than Fine is given it stays.
    Verdict feed(const char* data, size_t length);
    Verdict verdict() const { return verdict_; }

private:
    enum State {
        Text,
        TagOpen, // after "<"
        ElementName,
        InStartTag, // between attributes
        AttributeName,
        AfterName, // attribute name read, before "="
        BeforeValue,
        Value, // inside a quoted value
        SlashInTag, // "/" inside a start tag
        EndTag, // after "</", up to ">"
        Markup, // "<!" or "<?" up to its end
    };

    void endAttribute();
    void openElement();
    void closeElement();
    // Markup ends at ">" except comments ("-->") and CDATA sections ("]]>").
    void scanMarkup(char c);

    Limits limits_;
    Verdict verdict_ = Fine;
    State state_ = Text;
    char quote_ = 0;
    uint32_t attributes_ = 0; // of the start tag being read
    uint32_t declarations_ = 0; // namespace declarations among them
    uint32_t inScope_ = 0;
    std::vector<uint32_t> open_; // declarations of each open element
    char name_[6] = {}; // the first bytes of the attribute name
    uint32_t nameLength_ = 0;
    // Markup kind and progress: the opening text seen so far and the closing
    // bytes matched so far.
    char markupStart_[9] = {};
    uint32_t markupSeen_ = 0;
    uint32_t closeMatched_ = 0;
    const char* closer_ = nullptr;
};
