/*
 * Tests ServiceLocator registration, lazy creation, duplicate and unknown-type errors, retry after
 * a failing factory, teardown order and a factory that needs itself. Counter appends its id to a
 * shared vector when destroyed, so tests read which instances died and in what order. Each test
 * ends with reset, except the one whose registration is never created.
 */
#include <gtest/gtest.h>

#include "core/di/service_locator.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

// Records its id in *destroyed on destruction; the vector must outlive the instance.
struct Counter {
    explicit Counter(std::vector<int> *destroyed, int id) : destroyed(destroyed), id(id) {}
    ~Counter() { destroyed->push_back(id); }
    std::vector<int> *destroyed;
    int id;
};
// First and Second are distinct types, so each gets its own registration.
struct First : Counter {
    using Counter::Counter;
};
struct Second : Counter {
    using Counter::Counter;
};
// Never registered except in the self-needing factory test.
struct Unregistered {};

using ServiceLocatorTest = test::KelvoraTest;

TEST_F(ServiceLocatorTest, LazySingletonIsCreatedOnFirstLookupAndShared)
{
    ServiceLocator locator;
    std::vector<int> destroyed;
    int created = 0;
    locator.registerLazySingleton<First>([&] {
        ++created;
        return std::make_shared<First>(&destroyed, 1);
    });
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(locator.isRegistered<First>());
    First &a = locator.get<First>();
    First &b = locator.get<First>();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(created, 1);
    locator.reset();
}

TEST_F(ServiceLocatorTest, SecondRegistrationAndUnknownLookupAreErrors)
{
    ServiceLocator locator;
    std::vector<int> destroyed;
    locator.registerSingleton(std::make_shared<First>(&destroyed, 1));
    // Both duplicate forms throw, and the rejected instance with id 2 is destroyed at once, which
    // is why destroyed holds only 2 below.
    EXPECT_THROW(locator.registerSingleton(std::make_shared<First>(&destroyed, 2)), ServiceLocatorError);
    EXPECT_THROW(locator.registerLazySingleton<First>([&] { return std::make_shared<First>(&destroyed, 3); }),
                 ServiceLocatorError);
    EXPECT_FALSE(locator.isRegistered<Unregistered>());
    try {
        locator.get<Unregistered>();
        FAIL() << "lookup of an unregistered type must fail";
    } catch (const ServiceLocatorError &e) {
        // The error text names the missing type.
        EXPECT_NE(std::string(e.what()).find("Unregistered"), std::string::npos);
    }
    // The rejected duplicate was dropped at once; the original stays.
    EXPECT_EQ(destroyed, (std::vector<int>{2}));
    EXPECT_EQ(locator.get<First>().id, 1);
    locator.reset();
}

TEST_F(ServiceLocatorTest, FailingFactoryReachesTheCallerAndCanBeRetried)
{
    ServiceLocator locator;
    std::vector<int> destroyed;
    bool fail = true;
    locator.registerLazySingleton<First>([&]() -> std::shared_ptr<First> {
        if (fail)
            throw std::runtime_error("factory failed");
        return std::make_shared<First>(&destroyed, 1);
    });
    // The factory's own exception reaches the caller and nothing is cached, so the next get runs
    // the factory again.
    EXPECT_THROW(locator.get<First>(), std::runtime_error);
    fail = false;
    EXPECT_EQ(locator.get<First>().id, 1);
    locator.reset();
}

TEST_F(ServiceLocatorTest, ResetDestroysNewestFirst)
{
    ServiceLocator locator;
    std::vector<int> destroyed;
    locator.registerLazySingleton<Second>([&] { return std::make_shared<Second>(&destroyed, 2); });
    locator.registerSingleton(std::make_shared<First>(&destroyed, 1));
    // Second is created after First was registered, and reset destroys it first, giving 2, 1:
    // order follows creation, not registration.
    locator.get<Second>(); // created after First
    locator.reset();
    EXPECT_EQ(destroyed, (std::vector<int>{2, 1}));
    EXPECT_FALSE(locator.isRegistered<First>());
}

TEST_F(ServiceLocatorTest, FactoryThatNeedsItselfIsAnError)
{
    ServiceLocator locator;
    locator.registerLazySingleton<Unregistered>([&] {
        locator.get<Unregistered>();
        return std::make_shared<Unregistered>();
    });
    // A lookup from inside its own factory throws ServiceLocatorError instead of recursing.
    EXPECT_THROW(locator.get<Unregistered>(), ServiceLocatorError);
}

} // namespace
} // namespace kelvora
