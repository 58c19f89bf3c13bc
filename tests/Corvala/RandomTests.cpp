#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "NGUID.h"
#include "NRandom.h"
#include "TestSupport.h"

namespace {

// Makes the system calls that could give random bytes (getrandom, and the
// opening of a device file) fail with ENOSYS in this process from now on:
// a system without a random source. Only for a child process.
bool denyRandomSources()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

TEST(Random, SeededGeneratorRepeatsItsSeries)
{
    NRandom::random(); // the first call seeds from the clock, once
    NRandom::srand(42);
    std::vector<long> first, second;
    for (int i = 0; i < 100; ++i)
        first.push_back(NRandom::random());
    NRandom::srand(42);
    for (int i = 0; i < 100; ++i)
        second.push_back(NRandom::random());
    EXPECT_EQ(first, second);
    for (long value : first) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 0x7FFFFFFF);
    }
    NRandom::srandTime();
}

TEST(Random, BytesFillTheWholeBuffer)
{
    // A large request is read in as many pieces as the kernel hands out.
    std::vector<unsigned char> buffer(1 << 20, 0), other(1 << 20, 0);
    ASSERT_EQ(NRandom::randomBytes(buffer.data(), (long long)buffer.size()), NResultOK);
    ASSERT_EQ(NRandom::randomBytes(other.data(), (long long)other.size()), NResultOK);
    EXPECT_NE(buffer, other);
    // Every byte value turns up in a megabyte, and the tail was written.
    std::set<unsigned char> seen(buffer.begin(), buffer.end());
    EXPECT_EQ(seen.size(), 256u);
    std::vector<unsigned char> tail(buffer.end() - 64, buffer.end());
    EXPECT_NE(tail, std::vector<unsigned char>(64, 0));
    EXPECT_EQ(NRandom::randomBytes(nullptr, 0), NResultOK);
}

// Without a random source the bytes fail with a result, nothing aborts or
// waits, and no identifier is made from the seedable generator instead.
TEST(Random, NoRandomSourceFailsWithoutFallingBack)
{
    EXPECT_EXIT(
        {
            if (!denyRandomSources())
                _exit(10);
            unsigned char bytes[16] = {};
            if (NRandom::randomBytes(bytes, sizeof(bytes)) != NResultFail)
                _exit(11);
            if (NGUID::randomGuid())
                _exit(12);
            NSmartPtr<NGUID> guid = NGUID::guidWithInt(7);
            if (guid->random() != NResultFail || !guid->isEqual(NGUID::guidWithInt(7)))
                _exit(13);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}
