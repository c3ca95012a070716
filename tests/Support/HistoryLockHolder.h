#pragma once

// Another process in the middle of its history merge: holds the writers' lock until told to let go,
// or for 15 s at most, so that a test that waits for it fails instead of hanging. Made after the
// device root is set; the child process takes the lock before the constructor returns.
//
//     HistoryLockHolder tweak;
//     ... // the code under test meets the held lock
//     EXPECT_TRUE(tweak.holding()) << "it did not wait for the other writer";
//     tweak.letGo();

#include <HistoryFile.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class HistoryLockHolder {
public:
    HistoryLockHolder()
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            HistoryFileLock lock;
            char byte = lock.held() ? 'y' : 'n';
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(2);
            pollfd release { m_release[0], POLLIN, 0 };
            ::poll(&release, 1, 15000);
            ::_exit(0);
        }
        char byte = 0;
        m_locked = m_pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~HistoryLockHolder() { letGo(); }

    bool locked() const { return m_locked; }
    // Whether it still holds the lock it was asked to hold.
    bool holding() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    void letGo()
    {
        if (m_pid <= 0)
            return;
        if (::write(m_release[1], "x", 1) != 1)
            ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        ::close(m_release[0]);
        ::close(m_release[1]);
    }

private:
    pid_t m_pid { -1 };
    int m_release[2] { -1, -1 };
    bool m_locked { false };
};

}
