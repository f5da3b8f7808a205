// A length limit on what the user types into an edit box, leaving text that the program
// sets alone: a saved password or a server name longer than the box's limit is shown
// and kept whole, while typing or pasting cannot make the text longer than the limit
// (or than it already is). Inserted characters beyond that are cut off, as a maximum
// length cuts them.
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace platform {

// No signals or slots of its own, so no meta-object either.
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* box, int maxLength);

    int maxLength() const { return m_maxLength; }
    State validate(QString& input, int& position) const override;

private:
    QLineEdit* m_box;
    int m_maxLength;
    QString m_before;  // the box's text before the change being validated
};

// Puts a TypingLimit on the box (owned by the box).
TypingLimit* limitTypedLength(QLineEdit* box, int maxLength);

}  // namespace platform
