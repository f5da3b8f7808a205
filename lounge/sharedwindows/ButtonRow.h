// The foot of a lounge dialog: two buttons on the right of a row, each calling its
// handler through the exception guard. Plain buttons in raceden2, fancy ones in raceden.
#pragma once

#include "platform/qt/Application.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include <functional>
#include <utility>

namespace lounge {

template <class Button = QPushButton>
std::pair<Button*, Button*> addButtonRow(QWidget* window, QBoxLayout* layout, const QString& first,
                                         const QString& second, const char* firstName, const char* secondName,
                                         std::function<void()> onFirst, std::function<void()> onSecond)
{
    auto* buttons = new QHBoxLayout;
    auto* firstButton = new Button(first, window);
    firstButton->setObjectName(QString::fromLatin1(firstName));
    auto* secondButton = new Button(second, window);
    secondButton->setObjectName(QString::fromLatin1(secondName));
    buttons->addStretch(1);
    buttons->addWidget(firstButton);
    buttons->addWidget(secondButton);
    layout->addLayout(buttons);
    QObject::connect(firstButton, &QPushButton::clicked, window, platform::guarded(std::move(onFirst)));
    QObject::connect(secondButton, &QPushButton::clicked, window, platform::guarded(std::move(onSecond)));
    return {firstButton, secondButton};
}

}  // namespace lounge
