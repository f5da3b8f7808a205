// The connection lock: who gets in when, and that a waiting writer keeps pumping.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LoginTestSupport.h"
#include "VRXLogin/ConnectionLock.h"
#include "platform/Clock.h"
#include "tests/support/Eventually.h"

namespace {

using testsupport::eventually;

// Installs a fake clock for each test and zeroes the pump counter, so pumpedMessages counts only
// this test's pumping; TearDown removes the clock again.
class ConnectionLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setClock(&m_clock);
        logintest::resetPumpedMessages();
    }
    void TearDown() override { platform::setClock(nullptr); }
    platform::FakeClock m_clock;
};

// Unlock on a free lock returns VRX_DONT_HAVE_RWLOCK and leaves it free. Two read locks need two
// unlocks before a third unlock reports that code again.
TEST_F(ConnectionLockTest, UnlockWhenFreeChangesNothing)
{
    ConnectionLock lock;
    EXPECT_EQ(lock.Unlock(), VRX_DONT_HAVE_RWLOCK);
    EXPECT_TRUE(lock.IsFree());
    lock.LockWrite();
    EXPECT_FALSE(lock.IsNotWriteLocked());
    EXPECT_EQ(lock.Unlock(), VRX_OK);
    EXPECT_TRUE(lock.IsFree());
    lock.LockRead();
    lock.LockRead();
    EXPECT_TRUE(lock.IsNotWriteLocked());
    EXPECT_FALSE(lock.IsFree());
    EXPECT_EQ(lock.Unlock(), VRX_OK);
    EXPECT_EQ(lock.Unlock(), VRX_OK);
    EXPECT_EQ(lock.Unlock(), VRX_DONT_HAVE_RWLOCK);
}

TEST_F(ConnectionLockTest, WriterWaitsForReadersAndPumpsMeanwhile)
{
    ConnectionLock lock;
    lock.LockRead();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.LockWrite();
        written = true;
    });
    // More than one pumped message shows that the blocked writer keeps pumping while it waits,
    // rather than sitting blocked without pumping.
    EXPECT_TRUE(eventually([] { return logintest::pumpedMessages() > 1; }));
    EXPECT_FALSE(written.load());
    // Releasing the only read lock lets the writer in; it then holds the write lock until its own
    // Unlock.
    EXPECT_EQ(lock.Unlock(), VRX_OK);
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_FALSE(lock.IsNotWriteLocked());
    EXPECT_EQ(lock.Unlock(), VRX_OK);
    EXPECT_TRUE(lock.IsFree());
}

TEST_F(ConnectionLockTest, ReaderWaitsForTheWriter)
{
    ConnectionLock lock;
    lock.LockWrite();
    std::atomic<bool> reading{false};
    std::thread reader([&] {
        lock.LockRead();
        reading = true;
    });
    // The blocked reader pumps while the write lock is held and gets in only after Unlock.
    EXPECT_TRUE(eventually([] { return logintest::pumpedMessages() > 1; }));
    EXPECT_FALSE(reading.load());
    EXPECT_EQ(lock.Unlock(), VRX_OK);
    reader.join();
    EXPECT_TRUE(lock.IsNotWriteLocked());
    EXPECT_EQ(lock.Unlock(), VRX_OK);
    EXPECT_TRUE(lock.IsFree());
}

}  // namespace
