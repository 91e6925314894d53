/*
 * Runs the RequestScan state machine. feed() moves byte by byte through the tag states, counting
 * attributes and xmlns declarations per start tag. A stack of each open element's declarations
 * lets the in-scope total fall again as elements close. endAttribute and openElement set the
 * verdict once a limit is passed, and feed stops at the first verdict other than Fine. scanMarkup
 * skips comments, CDATA and other "<!" or "<?" markup, so tag-like text inside them is not
 * counted. reset() must come before each new request.
 */
#include "app/korvessa2_0/core/server/RequestScan.h"

#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// These openings lack the "<" because TagOpen has already consumed it; collection starts at the
// "!" or "?".
const char kCommentOpen[] = "!--";
const char kCdataOpen[] = "![CDATA[";

} // namespace

void RequestScan::reset()
{
    verdict_ = Fine;
    state_ = Text;
    quote_ = 0;
    attributes_ = 0;
    declarations_ = 0;
    inScope_ = 0;
    open_.clear();
    nameLength_ = 0;
    markupSeen_ = 0;
    closeMatched_ = 0;
    closer_ = nullptr;
}

// Only the first six bytes of a name are kept, which is enough for the test. "xmlns" and "xmlns:a"
// count as declarations; "xmlnsx" does not.
void RequestScan::endAttribute()
{
    ++attributes_;
    // "xmlns" alone or "xmlns:prefix" declares a namespace.
    if (nameLength_ >= 5 && std::memcmp(name_, "xmlns", 5) == 0 && (nameLength_ == 5 || name_[5] == ':'))
        ++declarations_;
    nameLength_ = 0;
    // A tag's declarations count toward the in-scope total at once, before the element opens. With
    // a limit of 4 and 3 in scope, a tag's second declaration gives 5 > 4, which is
    // TooManyNamespaces.
    if (attributes_ > limits_.attributesPerElement)
        verdict_ = TooManyAttributes;
    else if (inScope_ + declarations_ > limits_.namespacesInScope)
        verdict_ = TooManyNamespaces;
}

// Depth is checked before the push. A self-closing tag never comes here, so its declarations never
// enter the scope.
void RequestScan::openElement()
{
    if (open_.size() >= limits_.depth) {
        verdict_ = TooDeep;
        return;
    }
    open_.push_back(declarations_);
    inScope_ += declarations_;
}

// An end tag with nothing open is ignored, so inScope_ cannot underflow.
void RequestScan::closeElement()
{
    if (open_.empty())
        return;
    inScope_ -= open_.back();
    open_.pop_back();
}

void RequestScan::scanMarkup(char c)
{
    // Until the kind is known, collect the opening ("!--", "![CDATA[").
    if (!closer_) {
        // The buffer holds eight bytes plus the terminator. Later bytes are not stored, and
        // markupSeen_ stays at 8.
        if (markupSeen_ < sizeof markupStart_ - 1)
            markupStart_[markupSeen_++] = c;
        markupStart_[markupSeen_] = '\0';
        if (markupSeen_ == 3 && std::strcmp(markupStart_, kCommentOpen) == 0) {
            closer_ = "-->";
            return;
        }
        if (markupSeen_ == 8 && std::strcmp(markupStart_, kCdataOpen) == 0) {
            closer_ = "]]>";
            return;
        }
        // While the text so far could still start either a comment or CDATA, collection goes on.
        // For example, "!D" matches neither and falls back to ">", and so does "?".
        bool mayBeComment = std::strncmp(markupStart_, kCommentOpen, markupSeen_) == 0;
        bool mayBeCdata = std::strncmp(markupStart_, kCdataOpen, markupSeen_) == 0;
        if (!mayBeComment && !mayBeCdata)
            closer_ = ">";
        else
            return;
    }
    // Count how much of the closing text has been matched. Both closers
    // repeat their first byte ("--", "]]"), so a third one keeps the match.
    if (c == closer_[closeMatched_]) {
        if (closer_[++closeMatched_] == '\0')
            state_ = Text;
    } else if (closeMatched_ == 2 && c == closer_[0] && closer_[1] == closer_[0]) {
        // "--->" or "]]]>": still two matched.
    } else {
        // A mismatch restarts the match, unless the byte is the closer's first byte, which starts
        // a new one.
        closeMatched_ = (c == closer_[0]) ? 1 : 0;
        if (closeMatched_ == 1 && closer_[1] == '\0')
            state_ = Text;
    }
}

RequestScan::Verdict RequestScan::feed(const char* data, size_t length)
{
    // Once a verdict is given, later calls return it without scanning.
    for (size_t i = 0; i < length && verdict_ == Fine; ++i) {
        const char c = data[i];
        switch (state_) {
        case Text:
            if (c == '<')
                state_ = TagOpen;
            break;
        case TagOpen:
            if (c == '/') {
                state_ = EndTag;
            } else if (c == '!' || c == '?') {
                state_ = Markup;
                markupSeen_ = 0;
                closeMatched_ = 0;
                closer_ = nullptr;
                scanMarkup(c);
            } else {
                // The counters start afresh for each start tag; the name's bytes are not kept.
                state_ = ElementName;
                attributes_ = 0;
                declarations_ = 0;
            }
            break;
        case ElementName:
        case InStartTag:
            if (c == '>') {
                openElement();
                state_ = Text;
            } else if (c == '/') {
                state_ = SlashInTag;
            } else if (isSpace(c)) {
                state_ = InStartTag;
            } else if (state_ == InStartTag) {
                state_ = AttributeName;
                nameLength_ = 0;
                name_[nameLength_++] = c;
            }
            break;
        case AttributeName:
            // An attribute is counted at its "=", so a name without a value never counts.
            if (c == '=') {
                endAttribute();
                state_ = BeforeValue;
            } else if (isSpace(c)) {
                state_ = AfterName;
            } else if (c == '>' || c == '/') {
                // An attribute without a value is not XML; the runtime says so.
                state_ = c == '>' ? Text : SlashInTag;
                if (c == '>')
                    openElement();
            } else if (nameLength_ < sizeof name_) {
                name_[nameLength_++] = c;
            }
            break;
        case AfterName:
            if (c == '=') {
                endAttribute();
                state_ = BeforeValue;
            } else if (c == '>') {
                openElement();
                state_ = Text;
            } else if (!isSpace(c)) {
                state_ = AttributeName;
                nameLength_ = 0;
                name_[nameLength_++] = c;
            }
            break;
        case BeforeValue:
            if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = Value;
            } else if (c == '>') {
                openElement();
                state_ = Text;
            }
            break;
        case Value:
            // Tracking the opening quote keeps a ">" or the other quote inside a value from ending
            // it.
            if (c == quote_)
                state_ = InStartTag;
            break;
        // "<a/>" never calls openElement, so nothing is pushed and no end tag is expected.
        case SlashInTag:
            // "<a/>": the element opens and closes at once.
            if (c == '>') {
                state_ = Text;
            } else if (!isSpace(c)) {
                state_ = InStartTag;
            }
            break;
        case EndTag:
            // The end tag's name is not compared; its ">" pops the innermost open element.
            if (c == '>') {
                closeElement();
                state_ = Text;
            }
            break;
        case Markup:
            scanMarkup(c);
            break;
        }
    }
    return verdict_;
}
