/*
 * Restricts what a line edit takes in: Latin input only, a maximum length in CP949 bytes, or both.
 * LimitField applies a rule: the validator refuses text that is too long, while a filter explains
 * the refusal in a tooltip. The helper objects are children of the edit and go with it.
 */
#include "ui/field_edit.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

namespace velmora {

namespace {

// Answers the input method's question whether the field wants it with no; other events go on
// untouched.
class LatinFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::InputMethodQuery)
            return false;
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        if (!(query->queries() & Qt::ImEnabled))
            return false;
        // Calling event() directly bypasses the event filters, so this does not come back here.
        watched->event(event); // the field answers the rest
        query->setValue(Qt::ImEnabled, false);
        return true;
    }
};

class ByteLimitValidator : public QValidator
{
public:
    ByteLimitValidator(const FieldRule& rule, QObject* parent) : QValidator(parent), m_rule(rule) {}

    // Invalid makes the line edit refuse the change. With a limit of 10 bytes, five Hangul
    // syllables of two bytes each fit and a sixth is refused.
    State validate(QString& input, int&) const override
    {
        return Cp949Length(input) <= m_rule.maxBytes ? Acceptable : Invalid;
    }

private:
    FieldRule m_rule;
};

class LimitFilter : public QObject
{
public:
    LimitFilter(QLineEdit* edit, const FieldRule& rule) : QObject(edit), m_edit(edit), m_rule(rule) {}

    void tell() const
    {
        QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())),
                           QStringLiteral("%1: %2까지 입력할 수 있습니다.")
                               .arg(m_rule.label, m_rule.chars == FieldChars::Any
                                                      ? FieldLimitText(m_rule.maxBytes)
                                                      : QStringLiteral("%1자").arg(m_rule.maxBytes)),
                           m_edit);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::InputMethod)
            return false;
        // A syllable that will not fit is refused on commit; say so already while it is
        // composing, so it never vanishes unexplained.
        const auto* im = static_cast<QInputMethodEvent*>(event);
        const QString adding = im->preeditString().isEmpty() ? im->commitString() : im->preeditString();
        if (adding.isEmpty())
            return false;
        // Selected text will be replaced, so it does not count: with 10 of 10 bytes used and one
        // syllable selected, a new syllable gives 8 + 2 and no tooltip.
        QString text = m_edit->text();
        if (m_edit->hasSelectedText())
            text.remove(m_edit->selectionStart(), m_edit->selectedText().size());
        if (Cp949Length(text) + Cp949Length(adding) > m_rule.maxBytes)
            tell();
        return false;
    }

private:
    QLineEdit* m_edit;
    FieldRule m_rule;
};

} // namespace

void LatinField(QLineEdit* edit)
{
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhLatinOnly | Qt::ImhPreferLatin |
                              Qt::ImhNoPredictiveText);
    edit->installEventFilter(new LatinFilter(edit));
}

void LimitField(QLineEdit* edit, const FieldRule& rule)
{
    if (rule.chars != FieldChars::Any)
        LatinField(edit);
    // Zero or less means no length limit, but the Latin setting above still applies.
    if (rule.maxBytes <= 0)
        return;
    edit->setToolTip(QStringLiteral("%1: 최대 %2")
                         .arg(rule.label, rule.chars == FieldChars::Any
                                              ? FieldLimitText(rule.maxBytes)
                                              : QStringLiteral("%1자").arg(rule.maxBytes)));
    // A line edit holds a single validator, so one set earlier is kept.
    if (!edit->validator())
        edit->setValidator(new ByteLimitValidator(rule, edit));
    auto* filter = new LimitFilter(edit, rule);
    edit->installEventFilter(filter);
    QObject::connect(edit, &QLineEdit::inputRejected, filter, [filter] { filter->tell(); });
}

} // namespace velmora
