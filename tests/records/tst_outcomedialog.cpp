/*
 * Checks the outcome codes and their texts, and OutcomeDialog, which offers the three outcomes in
 * a combo box preselected from the code it is given. The dialog's stored outcome changes only when
 * Save is clicked, and closing it or pressing Escape keeps the value passed in. Tests reach the
 * combo box and the button box through their object names.
 */
#include "records/outcome.h"
#include "records/outcomedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestOutcomeDialog : public QObject
{
    Q_OBJECT

private:
    // Looks the combo box up by object name, so renaming it in the form breaks every test that
    // uses this.
    static QComboBox* combo(OutcomeDialog& dialog) { return dialog.findChild<QComboBox*>("comboBox"); }

private slots:
    void texts()
    {
        // Only codes 0 to 2 have text; turning text back into a code ignores case and gives -1 for
        // anything it does not know.
        QCOMPARE(outcomeText(-1), QString());
        QCOMPARE(outcomeText(0), QString("Continue routine antenatal care"));
        QCOMPARE(outcomeText(1), QString("Refer to next level of care within 2-3 days"));
        QCOMPARE(outcomeText(2), QString("Immediate referral"));
        QCOMPARE(outcomeText(3), QString());
        QCOMPARE(outcomeFromText("IMMEDIATE REFERRAL"), 2);
        QCOMPARE(outcomeFromText("something else"), -1);
    }

    void preselection_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("index");
        QTest::newRow("none") << -1 << 0;
        QTest::newRow("routine") << 0 << 0;
        QTest::newRow("within_days") << 1 << 1;
        QTest::newRow("immediate") << 2 << 2;
        // An unknown code such as 7 falls back to the first entry, as -1 does.
        QTest::newRow("unknown_code") << 7 << 0;
    }

    void preselection()
    {
        QFETCH(int, outcome);
        QFETCH(int, index);
        OutcomeDialog dialog(nullptr, outcome);
        // The dialog shows itself as soon as it is constructed.
        QVERIFY(dialog.isVisible());
        QCOMPARE(combo(dialog)->count(), 3);
        QCOMPARE(combo(dialog)->currentIndex(), index);
        QCOMPARE(combo(dialog)->currentText(), outcomeText(index));
        // Until Save is clicked, getOutcome returns the constructor's argument, even the unknown
        // code 7.
        QCOMPARE(dialog.getOutcome(), outcome);
        // The immediate-referral entry is drawn in red.
        QCOMPARE(combo(dialog)->itemData(2, Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(206, 0, 0));
    }

    void saveStoresChoice_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("choose");
        QTest::addColumn<int>("expected");
        // Saving without choosing stores the preselected routine entry, so -1 becomes 0.
        QTest::newRow("default_saved") << -1 << -1 << 0;
        QTest::newRow("changed") << -1 << 1 << 1;
        QTest::newRow("immediate_to_routine") << 2 << 0 << 0;
    }

    void saveStoresChoice()
    {
        QFETCH(int, initial);
        QFETCH(int, choose);
        QFETCH(int, expected);
        OutcomeDialog dialog(nullptr, initial);
        if (choose >= 0)
            combo(dialog)->setCurrentIndex(choose);
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getOutcome(), expected);
    }

    void modalWhileItRuns()
    {
        // The main window behind it must not take input while the examiner chooses.
        QWidget window;
        window.show();
        OutcomeDialog dialog(&window, 1);
        QWidget* modal = nullptr;
        // A zero-delay timer fires inside exec's event loop, records the active modal widget at
        // that moment, then rejects so that exec returns.
        QTimer::singleShot(0, &dialog, [&] {
            modal = QApplication::activeModalWidget();
            dialog.reject();
        });
        dialog.exec();
        QCOMPARE(modal, static_cast<QWidget*>(&dialog));
    }

    void closeKeepsArgument()
    {
        OutcomeDialog dialog(nullptr, -1);
        combo(dialog)->setCurrentIndex(2);
        // Neither close nor Escape stores the combo box's choice of 2.
        dialog.close();
        QCOMPARE(dialog.getOutcome(), -1);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.getOutcome(), -1);
    }
};

QTEST_MAIN(TestOutcomeDialog)
#include "tst_outcomedialog.moc"
