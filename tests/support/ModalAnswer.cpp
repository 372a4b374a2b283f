/*
 * Polls every 50 ms until the watched window is the active modal widget. It then runs the answer
 * once if the deadline has not passed, and closes the window if it is still visible afterwards.
 */
#include "ModalAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

ModalAnswer::ModalAnswer(QWidget *window, std::function<void()> answer, int timeoutMs)
    : m_window(window)
    , m_answer(std::move(answer))
    , m_deadline(timeoutMs)
{
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &ModalAnswer::look);
    m_poll.start();
}

void ModalAnswer::look()
{
    if (!m_window || QApplication::activeModalWidget() != m_window)
        return;
    // A window that first shows after the deadline skips the answer and falls through to being
    // closed.
    if (!m_answered && !m_deadline.hasExpired()) {
        m_answered = true;
        // Not looked at again while the answer waits for things of its own.
        m_poll.stop();
        m_answer();
        m_poll.start();
    }
    if (m_window && m_window->isVisible()) {
        if (auto *dialog = qobject_cast<QDialog *>(m_window.data()))
            dialog->reject();
        else
            m_window->close();
    }
}
