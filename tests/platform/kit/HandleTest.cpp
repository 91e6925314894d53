/*
 * Checks the reference-counted handle and body pair and RWFunctor0. Copies of a handle share one
 * body, and the body is deleted when its last handle lets go. An empty handle throws RWxmsg on
 * access. Functors compare equal only when they share a body.
 */
#include <gtest/gtest.h>

#include "platform/kit/RWFunctor0.h"
#include "platform/kit/RWHandleBase.h"
#include "platform/kit/RWxmsg.h"

namespace {

// A body that counts its own destruction in an int owned by the test.
class CountingBody : public RWBodyBase {
public:
    explicit CountingBody(int* destroyed) : destroyed_(destroyed) { }
    ~CountingBody() override { ++*destroyed_; }
    int value = 0;

private:
    int* destroyed_;
};

class CountingHandle : public RWHandleBase {
public:
    CountingHandle() = default;
    explicit CountingHandle(int* destroyed) : RWHandleBase(new CountingBody(destroyed)) { }
    // The cast is valid only because each body is made as a CountingBody by the constructor above.
    int& value() const { return static_cast<CountingBody&>(body()).value; }
    unsigned references() const { return body().references(); }
};

TEST(RWHandleBase, CopiesShareOneBodyThatTheLastHandleDeletes)
{
    int destroyed = 0;
    {
        CountingHandle first(&destroyed);
        CountingHandle second = first;
        CountingHandle third;
        EXPECT_FALSE(third.isValid());
        third = second;
        // first, second and third all hold the one body, so its count is 3.
        EXPECT_EQ(first.references(), 3u);
        second.value() = 42;
        EXPECT_EQ(first.value(), 42);
        EXPECT_EQ(third.value(), 42);
        EXPECT_TRUE(first == third);
        {
            CountingHandle other(&destroyed);
            EXPECT_FALSE(other == first);
            third = other; // the old body keeps its other two handles
        }
        // Leaving the scope drops other, but third still holds the new body. The old body keeps
        // first and second, so nothing has been deleted yet.
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(first.references(), 2u);
        third = third; // self-assignment keeps the body
        EXPECT_EQ(third.references(), 1u);
    }
    // Both bodies, the first one and other's, are deleted once their last handles leave scope.
    EXPECT_EQ(destroyed, 2);
}

TEST(RWHandleBase, EmptyHandleRefusesAccessWithAKitError)
{
    CountingHandle empty;
    EXPECT_THROW(empty.value(), RWxmsg);
}

TEST(RWFunctor0, FunctorsAreEqualOnlyWhenTheyShareABody)
{
    int calls = 0;
    auto function = [&calls] { ++calls; };
    RWFunctor0 first(function);
    RWFunctor0 copy = first;
    // Built from the same lambda but as its own body, so it does not compare equal to first.
    RWFunctor0 sameFunction(function);
    EXPECT_TRUE(first == copy);
    EXPECT_FALSE(first == sameFunction);
    copy();
    sameFunction();
    // The count is 2 because copy and sameFunction each ran the lambda once.
    EXPECT_EQ(calls, 2);
    RWFunctor0 empty;
    EXPECT_FALSE(empty.isValid());
    empty(); // an empty functor does nothing
}

} // namespace
