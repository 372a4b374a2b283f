#pragma once

#include "HotKeys.h"

// Hot keys for tests: press() delivers a key as the desktop would, while the keys are registered.
class FakeHotKeys : public HotKeys
{
    Q_OBJECT
public:
    using HotKeys::HotKeys;

    void registerKeys() override { m_registered = true; }
    void unregisterKeys() override { m_registered = false; }
    bool registered() const { return m_registered; }

    void press(int modifiers, int virtualKey)
    {
        if (m_registered)
            emit activated(modifiers, virtualKey);
    }

private:
    bool m_registered = false;
};
