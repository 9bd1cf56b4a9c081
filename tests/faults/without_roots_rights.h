#pragma once
// Gives up root's rights for a while, in this process rather than in a forked child: a child
// cannot use the workers of its parent's pool.

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tl::test {

// While it lives, this process (every thread of it, the pool's workers too) acts as the
// unprivileged user 65534, so that file permissions apply to it (root ignores them); root's
// rights come back when it goes. Only for a process running as root.
class WithoutRootsRights {
public:
    WithoutRootsRights() {
        groups_.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        groups_.resize(static_cast<std::size_t>(
            std::max(::getgroups(static_cast<int>(groups_.size()), groups_.data()), 0)));
        if (::setgroups(0, nullptr) == 0) ++steps_;
        if (steps_ == 1 && ::setegid(65534) == 0) ++steps_;
        if (steps_ == 2 && ::seteuid(65534) == 0) ++steps_;
        if (!dropped()) Restore();
    }
    ~WithoutRootsRights() { Restore(); }
    WithoutRootsRights(const WithoutRootsRights&) = delete;
    WithoutRootsRights& operator=(const WithoutRootsRights&) = delete;

    bool dropped() const { return steps_ == 3; }

private:
    // Undoes the steps taken, last first. A step that cannot be undone would leave the tests after
    // this one without root's rights.
    void Restore() {
        if (steps_ >= 3 && ::seteuid(0) != 0) std::abort();
        if (steps_ >= 2 && ::setegid(savedGroup_) != 0) std::abort();
        if (steps_ >= 1 && ::setgroups(groups_.size(), groups_.data()) != 0) std::abort();
        steps_ = 0;
    }

    const gid_t savedGroup_ = ::getegid();
    std::vector<gid_t> groups_;
    int steps_ = 0;
};

}  // namespace tl::test
