#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// For the start-up benchmark, compiled only into its probe programs: the program prints the
// steady clock in nanoseconds once its window has been painted for the first time and the
// window system has taken the frame, and ends at once.
namespace firstpaint {

class Reporter : public QObject {
public:
    explicit Reporter(QWidget *window) : QObject(window), m_window(window) {}

    static void report() {
        QGuiApplication::sync(); // a round trip: the server has the frame
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("first-paint-ns %lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        std::_Exit(0);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            m_seen = true;
            // Queued, so that it runs once this paint and its flush are over.
            QMetaObject::invokeMethod(this, &Reporter::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

inline void watch(QWidget *window) {
    QCoreApplication::instance()->installEventFilter(new Reporter(window));
}

} // namespace firstpaint
