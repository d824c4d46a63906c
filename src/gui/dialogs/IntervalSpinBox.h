#pragma once

#include <QSpinBox>

// The interval edit with its up-down control. Any whole number can be typed; it counts as the nearest value
// of the range, so what the dialog reads always lies inside it. Nothing but digits is taken.
class CIntervalSpinBox final : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

    // The number typed, brought into the range; noNumber when the edit holds none.
    int TypedValue(int noNumber) const
    {
        bool ok = false;
        const long long typed = text().toLongLong(&ok);
        return ok ? Bounded(typed) : noNumber;
    }

protected:
    QValidator::State validate(QString& input, int&) const override
    {
        if (input.isEmpty()) {
            return QValidator::Intermediate;
        }
        if (input.size() > 9) {
            return QValidator::Invalid;
        }
        for (QChar c : input) {
            if (c < u'0' || c > u'9') {
                return QValidator::Invalid;
            }
        }
        return QValidator::Acceptable;
    }
    int valueFromText(const QString& text) const override { return Bounded(text.toLongLong()); }

private:
    int Bounded(long long number) const
    {
        return number < minimum() ? minimum() : number > maximum() ? maximum() : static_cast<int>(number);
    }
};
