#pragma once

// While it lives, the calling thread obeys file permissions even as the superuser (the tests run
// as root on the build machines): the capabilities that override them leave its effective set
// and come back at the end. Tests of unreadable and write-protected files use it.
class ObeyFilePermissions
{
public:
    ObeyFilePermissions();
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions &) = delete;
    ObeyFilePermissions &operator=(const ObeyFilePermissions &) = delete;

private:
    unsigned m_effective = 0;
    bool m_lowered = false;
};
