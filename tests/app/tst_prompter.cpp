#include "app/prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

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
};

QTEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
