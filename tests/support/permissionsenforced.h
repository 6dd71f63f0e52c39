#pragma once

namespace ZRTest {

// Root ignores file and folder permissions, so a test of a read-only folder would pass without
// testing anything. While an object of this class lives, the calling thread runs without the
// capabilities that override permissions, as a normal user would.
class PermissionsEnforced
{
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

    // False when the process is root and could not drop the capabilities.
    bool active() const;

private:
    struct Saved;
    Saved* saved = nullptr;
    bool dropped = false;
};

} // namespace ZRTest
