// The name check of new groups, jobs and compare pairs: the length in bytes
// first, then the allowed characters; and the length of a table name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/ValidateName.h"
#include "app/korvessa2_0/service/errors/SoapError.h"

TEST(ValidateName, LengthThenCharacters)
{
    struct Case {
        std::string name;
        unsigned maximum;
        int code; // 0: passes
        std::vector<std::string> params;
    };
    const std::string fifty(50, 'a');
    const Case cases[] = {
        {"", 50, 177, {"Group", ""}},
        {"Az09_.$=\\", 50, 0, {}},
        {fifty, 50, 0, {}},
        {fifty + "b", 50, 179, {"Group", "50", fifty + "b"}},
        // Too long and invalid: only the length is reported.
        {fifty + "-", 50, 179, {"Group", "50", fifty + "-"}},
        {"a-b", 50, 177, {"Group", "a-b"}},
        {"a b", 50, 177, {"Group", "a b"}},
        {"caf\xc3\xa9", 50, 177, {"Group", "caf\xc3\xa9"}},
        {"tab\there", 50, 177, {"Group", "tab\there"}},
        {"semi;colon", 50, 177, {"Group", "semi;colon"}},
        // Bytes, not characters: two-byte letters count twice.
        {"\xc3\xa9\xc3\xa9", 3, 179, {"Group", "3", "\xc3\xa9\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoapError errors("qv:GroupCreate");
        EXPECT_EQ(validateName(errors, "Group", c.name.c_str(), c.maximum), c.code == 0);
        std::vector<ErrorElement> elements = errors.getElements();
        if (c.code == 0) {
            EXPECT_TRUE(elements.empty());
            continue;
        }
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(elements[0].getCode(), c.code);
        std::vector<std::string> params;
        for (int i = 0; i < elements[0].getParamCount(); ++i)
            params.push_back(elements[0].getParamValue(i));
        EXPECT_EQ(params, c.params);
    }
}

TEST(ValidateName, AbsentNameIsEmpty)
{
    SoapError errors("qv:JobCreate");
    EXPECT_TRUE(validateName(errors, "Job", nullptr, 50));
    EXPECT_TRUE(errors.isEmpty());
}

// A compare pair's table name may use the repository's whole column of 4000
// bytes, and not a byte more.
TEST(TableName, UpToFourThousandBytes)
{
    struct Case {
        std::string name;
        int code; // 0: passes
    };
    const Case cases[] = {
        {std::string(4000, 't'), 0},
        {std::string(4001, 't'), 179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        SoapError errors("qv:ComparePairCreate");
        EXPECT_EQ(checkTableName(errors, c.name.c_str()), c.code == 0);
        const std::vector<ErrorElement> elements = errors.getElements();
        if (c.code == 0) {
            EXPECT_TRUE(elements.empty());
            continue;
        }
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(elements[0].getCode(), c.code);
    }
}
