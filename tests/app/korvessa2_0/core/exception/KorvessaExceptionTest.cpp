/*
 * Checks the name and message held by the server's exception class. It covers their defaults, the
 * character limits applied to constructor and formatted input, copies that keep their own text,
 * and a derived class reporting its name through a base reference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/korvessa2_0/core/exception/KorvessaException.h"

namespace {

class DerivedException : public KorvessaException {
public:
    explicit DerivedException(const char* message) : KorvessaException("DerivedException", message) { }
};

TEST(KorvessaException, DefaultNameAndMessage)
{
    const KorvessaException error;
    EXPECT_STREQ(error.getName(), "KorvessaException");
    EXPECT_STREQ(error.getMessage(), "No message");
}

TEST(KorvessaException, FormattedMessageIsCutTo199Characters)
{
    const std::string longText(300, 'x');
    // 300 x's plus "-7" exceed the limit, so only the first 199 characters, all x's, remain.
    const KorvessaException error(KorvessaException::formatted, "%s-%d", longText.c_str(), 7);
    EXPECT_STREQ(error.getName(), "KorvessaException");
    EXPECT_EQ(std::strlen(error.getMessage()), 199u);
    EXPECT_EQ(std::string(error.getMessage()), longText.substr(0, 199));

    const KorvessaException shortOne(KorvessaException::formatted, "code %d (%s)", 42, "bad");
    EXPECT_STREQ(shortOne.getMessage(), "code 42 (bad)");
}

TEST(KorvessaException, NameAndMessageAreCutToTheirFields)
{
    const std::string name(80, 'n');
    const std::string message(250, 'm');
    const KorvessaException error(name.c_str(), message.c_str());
    // An 80-character name keeps 49 characters, and a 250-character message keeps 199.
    EXPECT_EQ(std::string(error.getName()), name.substr(0, 49));
    EXPECT_EQ(std::string(error.getMessage()), message.substr(0, 199));
}

TEST(KorvessaException, CopyCarriesNameAndMessage)
{
    const KorvessaException original("Original", "what happened");
    const KorvessaException copy(original);
    EXPECT_STREQ(copy.getName(), "Original");
    EXPECT_STREQ(copy.getMessage(), "what happened");
    // The pointers differ, so the copy holds its own message text.
    EXPECT_NE(copy.getMessage(), original.getMessage());
}

TEST(KorvessaException, DerivedExceptionCaughtAsBaseReportsItsOwnName)
{
    try {
        throw DerivedException("derived failure");
    } catch (const KorvessaException& caught) {
        // Reports the name the derived constructor passed, not the base default.
        EXPECT_STREQ(caught.getName(), "DerivedException");
        EXPECT_STREQ(caught.getMessage(), "derived failure");
    }
}

} // namespace
