#pragma once

// Shared by the tests that drive the program's modal dialogs.

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal dialogs of type T as soon as one shows, again on every tick
// while it stays open (a file dialog may still be reading its folder when
// first answered). When none has shown within a few seconds, whatever modal
// window is up is closed, so that a test waiting in it goes on and fails on
// Answered() instead of hanging. Declare it after what `answer` refers to.
template <typename T> class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(T *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Tick(); });
        m_timer.start();
    }
    bool Answered() const { return m_answered; }

private:
    void Tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<T *>(modal)) {
            m_answer(dialog);
            m_answered = true;
            if (!dialog->isVisible())
                m_timer.stop();
        } else if (!m_answered && m_deadline.hasExpired()) {
            m_timer.stop();
            if (modal)
                modal->close();
        }
    }

    std::function<void(T *)> m_answer;
    QTimer m_timer;
    QDeadlineTimer m_deadline{5000};
    bool m_answered = false;
};
