/*
 * Stands in for the message dialogs in a test: messages and folder requests are noted and answered
 * at once, with no window shown.
 */
#pragma once
// Records every message the program shows and answers with scripted results.

#include "core/message_dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace velmora::test {

struct ShownMessage
{
    QString caption;
    int type = 0;
    QString text;
};

class ScriptedDialogs : public MessageDialogs
{
public:
    int ShowMessageDialog(const QString& caption, int type, const QString& text) override
    {
        shown.append({caption, type, text});
        // Queued answers go first in, first out: with 2 queued, the first dialog gets 2 and the
        // next defaultAnswer.
        return answers.isEmpty() ? defaultAnswer : answers.dequeue();
    }

    void openFolder(const QString& path) override { openedFolders.append(path); }

    QList<ShownMessage> shown;
    QStringList openedFolders;
    QQueue<int> answers;
    int defaultAnswer = 1;
};

} // namespace velmora::test
