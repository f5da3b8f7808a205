#include "platform/qt/TypingLimit.h"

#include <QLineEdit>
#include <algorithm>

namespace platform {

TypingLimit::TypingLimit(QLineEdit* box, int maxLength)
    : QValidator(box), m_box(box), m_maxLength(maxLength), m_before(box->text())
{
    // The box hands the validator the changed text only; what it held before is kept
    // here from every change, whoever made it.
    connect(box, &QLineEdit::textChanged, this, [this] { m_before = m_box->text(); });
}

QValidator::State TypingLimit::validate(QString& input, int& position) const
{
    // setText resets the box's modified flag before the new text is validated: text
    // set by the program passes whole. Never Invalid, so the box's acceptable-input
    // state (and with it Return) is untouched.
    if (!m_box->isModified())
        return Acceptable;
    const qsizetype allowed = std::max<qsizetype>(m_maxLength, m_before.size());
    if (input.size() <= allowed)
        return Acceptable;
    // The characters just inserted end at the cursor; cut the surplus from their end.
    const qsizetype surplus = std::min<qsizetype>(input.size() - allowed, position);
    input.remove(position - surplus, surplus);
    position -= static_cast<int>(surplus);
    return Acceptable;
}

TypingLimit* limitTypedLength(QLineEdit* box, int maxLength)
{
    auto* limit = new TypingLimit(box, maxLength);
    box->setValidator(limit);
    return limit;
}

}  // namespace platform
