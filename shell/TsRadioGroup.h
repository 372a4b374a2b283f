#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A titled group of radio buttons, one below another, whose choice is an item index.
// -1 means no choice. The click event follows every change of the choice to an item, whether a
// user clicked or code set the index, so whatever depends on the choice always follows it.
class TsRadioGroup : public QGroupBox
{
    Q_OBJECT
    // Lets form files give the group its items.
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
public:
    explicit TsRadioGroup(QWidget *parent = nullptr);

    int ItemIndex() const;
    // Below -1 leaves no choice; past the last item selects the last item.
    void setItemIndex(int index);

    QStringList Items() const;
    // Replaces the items; the group is left without a choice and no click event fires.
    void setItems(const QStringList &items);

    QString Caption() const { return title(); }
    void setCaption(const QString &caption) { setTitle(caption); }

signals:
    void Click();

private:
    void nameButtons();
    void clearChoice();

    QVBoxLayout *m_layout;
    QButtonGroup *m_buttons;
    QList<QRadioButton *> m_items;
};
