// A QObject that counts the QEvent::User events posted to it, to see whether
// an attend point looked at the queue.
#pragma once

#include <QEvent>
#include <QObject>

namespace herd::test {

class UserEventCounter : public QObject {
public:
    int got = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++got;
        return true;
    }
};

}  // namespace herd::test
