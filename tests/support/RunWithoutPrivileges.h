#pragma once
// Runs a permission check as a user without privileges. Root reads and writes
// every file whatever its mode, so under root the check runs in a forked
// child that has switched to the user "nobody"; otherwise it runs here.
// The check returns an empty text when it holds, else what went wrong.
//
//   EXPECT_EQ("", runWithoutPrivileges([&] { return file.canRead() ? "read it" : ""; }));

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

inline std::string runWithoutPrivileges(const std::function<std::string()>& check)
{
    if (geteuid() != 0)
        return check();
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        return "there is no user 'nobody' to drop privileges to";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe to the child";
    const pid_t child = fork();
    if (child < 0)
        return "cannot fork";
    if (child == 0) {
        close(channel[0]);
        std::string result;
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            result = "cannot switch to the user 'nobody'";
        else
            result = check();
        const char* at = result.data();
        size_t left = result.size();
        while (left > 0) {
            const ssize_t n = write(channel[1], at, left);
            if (n <= 0)
                break;
            at += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string result;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the unprivileged child ended abnormally: " + result;
    return result;
}
