/*
 * Checks the help dialog: its parent, fixed size, the frame showing the shortcuts picture through
 * a style sheet, and that its single OK button or Escape closes only the dialog it belongs to.
 */
#include "app/helpdialog.h"

#include "resources/pelorianresources.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QtTest>

class TestHelpDialog : public QObject
{
    Q_OBJECT

private slots:
    // Called before the tests, which load the shortcuts picture from ":/images/".
    void initTestCase() { initPelorianResources(); }

    void showsTheShortcutsPicture()
    {
        QWidget parent;
        HelpDialog dialog(&parent);
        QCOMPARE(dialog.parentWidget(), &parent);
        // The dialog is smaller than the picture, whose size is checked below.
        QCOMPARE(dialog.size(), QSize(989, 513));
        auto* frame = dialog.findChild<QFrame*>(QStringLiteral("frame"));
        QVERIFY(frame);
        QCOMPARE(frame->styleSheet(), QStringLiteral("image: url(:/images/shortcuts.png);"));
        QCOMPARE(QImage(QStringLiteral(":/images/shortcuts.png")).size(), QSize(2112, 1082));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok));
    }

    // Two open dialogs show that a click or key closes only its own dialog.
    void okCloses()
    {
        HelpDialog first(nullptr);
        HelpDialog second(nullptr);
        first.show();
        second.show();
        first.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(first.result(), int(QDialog::Accepted));
        QVERIFY(!first.isVisible());
        QVERIFY(second.isVisible());
        // Escape closes the dialog without the OK button.
        QTest::keyClick(&second, Qt::Key_Escape);
        QVERIFY(!second.isVisible());
    }
};

QTEST_MAIN(TestHelpDialog)
#include "tst_helpdialog.moc"
