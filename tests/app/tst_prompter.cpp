#include "app/prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(Prompter::Default)

class TestPrompter : public QObject
{
    Q_OBJECT

private slots:
    // The timed notice is a modal information box without a title that goes by itself;
    // a box closed earlier by the user leaves no timer behind.
    void noticeClosesItself()
    {
        QString title = "unset";
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(20, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
            }
        });
        QElapsedTimer clock;
        clock.start();
        Prompter::standard().notice(nullptr, "Saved", 300);
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(title, QString());
        QCOMPARE(text, QString("Saved"));
        QCOMPARE(icon, QMessageBox::Information);

        QTimer::singleShot(20, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
        clock.restart();
        Prompter::standard().notice(nullptr, "Closed early", 60000);
        QVERIFY(clock.elapsed() < 5000);
        QTest::qWait(50); // a timer left behind would act on a deleted box here
    }

    // A choice answers with the index of the button pressed; Escape presses the last one, and
    // rich text is shown as such only when asked for.
    void chooseAnswersWithTheButtonPressed_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("richText");
        QTest::newRow("first") << 0 << false;
        QTest::newRow("middle_rich") << 1 << true;
        QTest::newRow("escape") << -1 << false;
    }
    void chooseAnswersWithTheButtonPressed()
    {
        QFETCH(int, press);
        QFETCH(bool, richText);
        QStringList labels;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton* button : box->buttons())
                labels << button->text();
            format = box->textFormat();
            icon = box->icon();
            if (press < 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->buttons().at(press)->click();
        });
        const int answer = Prompter::standard().choose(nullptr, Prompter::Icon::Critical, "Title", "<b>x</b>",
                                                       {"Connect", "Autoconfigure settings", "Cancel"}, richText);
        QCOMPARE(answer, press < 0 ? 2 : press);
        QCOMPARE(labels.size(), 3);
        QVERIFY(labels.contains("Autoconfigure settings"));
        QCOMPARE(format, richText ? Qt::RichText : Qt::PlainText);
        QCOMPARE(icon, QMessageBox::Critical);
    }

    // Enter presses the default button asked for, not the first one the style would pick.
    void enterPressesTheDefaultButton_data()
    {
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("last") << 2;
        QTest::newRow("first") << 0;
    }
    void enterPressesTheDefaultButton()
    {
        QFETCH(int, defaultButton);
        QTimer::singleShot(20, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                QTest::keyClick(box, Qt::Key_Return);
        });
        const int answer = Prompter::standard().choose(nullptr, Prompter::Icon::None, "About", "v1",
                                                       {"User Manual", "Shortcuts", "Ok"}, false,
                                                       defaultButton);
        QCOMPARE(answer, defaultButton);
    }

    // A question's Enter gives the default answer asked for; Escape always answers No.
    void questionKeysGiveTheDefaultOrNo_data()
    {
        QTest::addColumn<Prompter::Default>("enter");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("yes");
        QTest::newRow("enter_default_no") << Prompter::Default::No << int(Qt::Key_Return) << false;
        QTest::newRow("keypad_enter_default_no") << Prompter::Default::No << int(Qt::Key_Enter) << false;
        QTest::newRow("escape_default_no") << Prompter::Default::No << int(Qt::Key_Escape) << false;
        QTest::newRow("enter_default_yes") << Prompter::Default::Yes << int(Qt::Key_Return) << true;
        QTest::newRow("escape_default_yes") << Prompter::Default::Yes << int(Qt::Key_Escape) << false;
    }
    void questionKeysGiveTheDefaultOrNo()
    {
        QFETCH(Prompter::Default, enter);
        QFETCH(int, key);
        QFETCH(bool, yes);
        bool shown = false;
        QTimer::singleShot(20, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = true;
                QTest::keyClick(box, Qt::Key(key));
            }
        });
        // Should the key be lost, the box is closed later by Yes, and the time shows it; the
        // guard cancels that timer once the question returned.
        QObject guard;
        QTimer::singleShot(3000, &guard, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Prompter::standard().question(nullptr, "Discard recording?", "Discard?", enter), yes);
        QVERIFY(shown);
        QVERIFY(clock.elapsed() < 2500);
        QTest::qWait(50);
    }

    // A withdrawal closes only the open boxes of that parent whose text it names.
    void withdrawClosesOnlyTheNamedBox()
    {
        QWidget window;
        window.show();
        bool keptOther = false;
        QTimer::singleShot(20, [&] {
            Prompter::standard().withdraw(&window, "Cannot connect");
            Prompter::standard().withdraw(nullptr, "Saved");
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            keptOther = box && box->isVisible();
            Prompter::standard().withdraw(&window, "Saved");
        });
        // Should the withdrawal fail, the box is closed later, and the time shows it.
        QTimer::singleShot(3000, &window, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
        });
        QElapsedTimer clock;
        clock.start();
        Prompter::standard().information(&window, "Title", "Saved to the folder");
        QVERIFY(keptOther);
        QVERIFY(clock.elapsed() < 2500);
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
