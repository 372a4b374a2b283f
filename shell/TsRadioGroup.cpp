/*
 * Keeps one radio button per item in m_items, each registered in the button group with its
 * position as id, so the group's checked id is the item index. A button that becomes checked makes
 * the group emit Click, whether a user clicked it or setItemIndex checked it. setItems rebuilds
 * the buttons with no choice, and each button gets an object name from the group's, renewed
 * whenever that name changes.
 */
#include "TsRadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TsRadioGroup::TsRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_layout(new QVBoxLayout(this))
    , m_buttons(new QButtonGroup(this))
{
    // idToggled also fires for the button losing its check; only the button gaining it raises
    // Click, so one change of choice emits once.
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            emit Click();
    });
    connect(this, &QObject::objectNameChanged, this, &TsRadioGroup::nameButtons);
}

int TsRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TsRadioGroup::setItemIndex(int index)
{
    if (index < -1)
        index = -1;
    // With 3 items, 7 becomes 2; with no items any index ends as -1.
    if (index >= m_items.size())
        index = int(m_items.size()) - 1;
    if (index == ItemIndex())
        return;
    if (index < 0)
        clearChoice();
    else
        m_items.at(index)->setChecked(true);
}

QStringList TsRadioGroup::Items() const
{
    QStringList texts;
    for (const QRadioButton *button : m_items)
        texts.append(button->text());
    return texts;
}

void TsRadioGroup::setItems(const QStringList &items)
{
    // Unchecking first means that trimming and retexting cannot move the choice, and an uncheck
    // raises no Click.
    clearChoice();
    while (m_items.size() > items.size()) {
        QRadioButton *button = m_items.takeLast();
        m_buttons->removeButton(button);
        delete button;
    }
    while (m_items.size() < items.size()) {
        auto *button = new QRadioButton(this);
        // The id equals the button's position, which stays true because only the last buttons are
        // ever removed.
        m_buttons->addButton(button, int(m_items.size()));
        m_layout->addWidget(button);
        m_items.append(button);
    }
    for (int i = 0; i < items.size(); ++i)
        m_items.at(i)->setText(items.at(i));
    nameButtons();
}

void TsRadioGroup::nameButtons()
{
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setObjectName(objectName() + QLatin1Char('_') + QString::number(i));
}

void TsRadioGroup::clearChoice()
{
    QAbstractButton *checked = m_buttons->checkedButton();
    if (!checked)
        return;
    // An exclusive group refuses to uncheck its last checked button.
    m_buttons->setExclusive(false);
    checked->setChecked(false);
    m_buttons->setExclusive(true);
}
