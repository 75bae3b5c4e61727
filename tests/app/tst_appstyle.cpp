/*
 * Checks the application style: the default AppStyle values, the colour presets chosen by palette
 * index, how fillStyleSheet and prepareStyleSheet turn placeholders into colours and image paths,
 * and how StyleImageCache writes recoloured images to a private folder and removes it. Most tests
 * build a style, run prepareStyleSheet against a fresh cache, then apply the sheet to a real
 * widget and read pixels back from its grab. The icon test measures contrast on the rendered
 * button with the luminance and contrast helpers below. initTestCase must run before any test that
 * reads images under ":/images/".
 */
#include "app/appstyle.h"
#include "resources/pelorianresources.h"
#include "app/styleimagecache.h"
#include "app/stylesheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Collects the warning messages that collectWarnings receives while it is the installed handler;
// sheetParses clears it before each use.
QStringList styleWarnings;

// Relative luminance and contrast ratio as the usual accessibility rules define them.
double luminance(const QColor& colour)
{
    // Turns one 0 to 255 channel into linear light.
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        // Small values are scaled linearly and larger ones take the power curve, so a channel of 0
        // gives 0 and 255 gives 1.
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The green weight is largest, so pure white has luminance 1 and pure black has 0.
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// Symmetric in its arguments because the lighter luminance always goes on top; white against black
// gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to both sides keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Keeps only QtWarningMsg texts and drops every other type without passing it on to the previous
// handler.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        styleWarnings << message;
}

} // namespace

// Each slot is one Qt Test case; the *_data slots fill the row table that QFETCH reads in the slot
// of the same name.
class TestAppStyle : public QObject
{
    Q_OBJECT

private slots:
    // Called once before the first test; later tests load images from ":/images/" paths.
    void initTestCase() { initPelorianResources(); }

    // A default style has no name and invalid base colours, while the result colours and the plot
    // palette start with fixed values.
    void defaults()
    {
        const AppStyle style;
        QVERIFY(style.name.isNull());
        QVERIFY(!style.window.isValid());
        QVERIFY(!style.extraBackground.isValid());
        QCOMPARE(style.resultNormal, QColor(50, 200, 50));
        QCOMPARE(style.resultIntermediate, QColor(250, 150, 50));
        QCOMPARE(style.resultHigh, QColor(200, 50, 50));
        QCOMPARE(style.resultNeutral, QColor(233, 235, 238));
        QCOMPARE(style.plotPalette[0], QColor(Qt::red));
        QCOMPARE(style.plotPalette[PlotPalette::kCursor], QColor(Qt::green));
        QCOMPARE(style.plotPalette[PlotPalette::kRubberBand], QColor(160, 160, 164));
    }

    // Each row gives a palette index and what the preset must set: its name, window colour,
    // whether spare is valid, the first plot curve and the rubber-band colour.
    void presets_data()
    {
        QTest::addColumn<int>("palette");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<bool>("spareSet");
        QTest::addColumn<QColor>("curveI");
        QTest::addColumn<QColor>("rubberBand");
        QTest::newRow("blue_0") << 0 << "Facebook" << QColor(226, 234, 241) << true << QColor(255, 234, 255)
                                << QColor(11, 168, 168);
        QTest::newRow("green_1") << 1 << "Whatsapp" << QColor(236, 229, 221) << false << QColor(0, 80, 70)
                                 << QColor(7, 94, 84);
        QTest::newRow("dark_2") << 2 << "Dark" << QColor(42, 42, 42) << false << QColor(60, 90, 60)
                                << QColor(180, 180, 180);
        // Indices 7 and -1 lie outside the three presets and must come out as the blue preset, the
        // same as index 0.
        QTest::newRow("blue_7") << 7 << "Facebook" << QColor(226, 234, 241) << true << QColor(255, 234, 255)
                                << QColor(11, 168, 168);
        QTest::newRow("blue_minus_1") << -1 << "Facebook" << QColor(226, 234, 241) << true
                                      << QColor(255, 234, 255) << QColor(11, 168, 168);
    }

    void presets()
    {
        QFETCH(int, palette);
        QFETCH(QString, name);
        QFETCH(QColor, window);
        QFETCH(bool, spareSet);
        QFETCH(QColor, curveI);
        QFETCH(QColor, rubberBand);
        // makeStyleForPalette maps the index to a preset, with the fallback shown in the last two
        // rows.
        const AppStyle style = makeStyleForPalette(palette);
        QCOMPARE(style.name, name);
        QCOMPARE(style.window, window);
        QCOMPARE(style.spare.isValid(), spareSet);
        QCOMPARE(style.plotPalette[0], curveI);
        QCOMPARE(style.plotPalette[PlotPalette::kRubberBand], rubberBand);
        // Presets never touch the result colours nor the colour-map groups.
        const AppStyle defaults;
        QCOMPARE(style.resultHigh, defaults.resultHigh);
        QCOMPARE(style.resultNormal, defaults.resultNormal);
        // Every palette entry from kInferno up to, but not including, kCursor must equal the
        // default.
        for (int i = PlotPalette::kInferno; i < PlotPalette::kCursor; ++i)
            QCOMPARE(style.plotPalette[i], defaults.plotPalette[i]);
    }

    // Each row names one placeholder and the colour the blue style writes for it, as lowercase
    // six-digit hex.
    void colourNames_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("value");
        QTest::newRow("window") << "@WindowColor" << "#e2eaf1";
        QTest::newRow("background_dark") << "@BackgroundDarkColor" << "#0f1f2f";
        QTest::newRow("text_dark") << "@TextDarkColor" << "#ffffff";
        QTest::newRow("text_not_text_dark") << "@TextColor" << "#000000";
        QTest::newRow("icon_not_icon_disabled") << "@IconColor" << "#89c8f5";
        QTest::newRow("icon_disabled") << "@IconDisabledColor" << "#c8c8c8";
        QTest::newRow("unused_invalid_dark") << "@InvalidDarkColor" << "#fa3e3e";
    }

    void colourNames()
    {
        QFETCH(QString, placeholder);
        QFETCH(QString, value);
        // The third argument, empty here, is the image map; with none given, only colour
        // placeholders are replaced.
        const QString filled = fillStyleSheet("a { color: " + placeholder + "; }", makeBlueStyle(), {});
        QCOMPARE(filled, "a { color: " + value + "; }");
    }

    void invalidColourIsBlack()
    {
        QColor translucent(10, 20, 30, 40);
        QCOMPARE(styleSheetColorName(QColor()), QString("#000000"));
        // Alpha is dropped: (10, 20, 30) becomes 0a, 14 and 1e, giving #0a141e.
        QCOMPARE(styleSheetColorName(translucent), QString("#0a141e"));
        // The Green preset leaves spare invalid; the sheet never uses it, and a default
        // style's invalid colours fill as black.
        QCOMPARE(fillStyleSheet("@WindowColor", AppStyle(), {}), QString("#000000"));
    }

    void preparedSheetHasNoPlaceholders_data()
    {
        QTest::addColumn<int>("palette");
        QTest::newRow("blue") << 0;
        QTest::newRow("green") << 1;
        QTest::newRow("dark") << 2;
    }

    // For each preset, the prepared sheet must keep no "@" placeholder, and every url() must point
    // to an existing file inside the cache folder.
    void preparedSheetHasNoPlaceholders()
    {
        QFETCH(int, palette);
        StyleImageCache cache;
        QVERIFY(!cache.dir().isEmpty());
        // prepareStyleSheet fills the colours and writes the images into the cache, so the cache
        // must have a folder beforehand.
        const QString sheet = prepareStyleSheet(makeStyleForPalette(palette), cache);
        QVERIFY(!sheet.isEmpty());
        // On failure, prints the 40 characters from the first leftover "@".
        QVERIFY2(!sheet.contains('@'), qPrintable(sheet.mid(sheet.indexOf('@'), 40)));
        // Captures whatever lies between "url(" and the next ")".
        const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        auto it = url.globalMatch(sheet);
        int images = 0;
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            QVERIFY2(path.startsWith(cache.dir() + '/'), qPrintable(path));
            QVERIFY(QFileInfo::exists(path));
            ++images;
        }
        // The sheet may refer to the same image more than once, so it needs at least five url()
        // uses while the cache holds exactly five images.
        QVERIFY(images >= 5);
        QCOMPARE(cache.images().size(), 5);
    }

    // Fails if Qt prints any warning while it parses the dark sheet, polishes the window and shows
    // it.
    void sheetParses()
    {
        StyleImageCache cache;
        QMainWindow window;
        styleWarnings.clear();
        // The previous handler is saved so it can be restored.
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        window.setStyleSheet(prepareStyleSheet(makeDarkStyle(), cache));
        window.ensurePolished();
        window.show();
        QApplication::processEvents();
        // Restored before the check, so a failing QVERIFY, which returns at once, does not leave
        // collectWarnings installed for later tests.
        qInstallMessageHandler(previous);
        QVERIFY2(styleWarnings.isEmpty(), qPrintable(styleWarnings.join('\n')));
    }

    // The check mark reaches the screen wherever the folder lies, also in a path with a
    // space (a Windows user name) or when only the resource image could be used.
    void checkMarkDrawn_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("temporary") << "";
        QTest::newRow("space_in_path") << "user name";
        QTest::newRow("unwritable_resource_kept") << "/nonexistent-folder/for-sure";
    }

    // Builds the cache folder pattern from the row: empty keeps the cache's default location, a
    // relative name becomes a folder inside a temporary directory, and an absolute path that
    // cannot be created makes the cache fall back to the resource image.
    void checkMarkDrawn()
    {
        QFETCH(QString, folder);
        QTemporaryDir base;
        QString pattern;
        // An absolute pattern is used as it is, so no folder is made for it.
        if (folder.startsWith('/')) {
            pattern = folder + "/pelorian-XXXXXX";
        } else if (!folder.isEmpty()) {
            QVERIFY(QDir(base.path()).mkpath(folder));
            pattern = base.filePath(folder + "/pelorian-XXXXXX");
        }
        // The XXXXXX in the pattern is the part of the name the cache fills in to make it unique.
        StyleImageCache cache(pattern);
        const AppStyle style = makeDarkStyle();
        QCheckBox box;
        box.setChecked(true);
        box.setStyleSheet(prepareStyleSheet(style, cache));
        box.resize(40, 30);
        // Grabbing renders the box off screen, so it never needs to be shown.
        const QImage image = box.grab().toImage();
        int marks = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                marks += qGray(image.pixel(x, y)) > 200 ? 1 : 0; // white tick on the dark indicator
        // On failure, prints the path the cache used for the check-mark image, or an empty string
        // when it has none.
        QVERIFY2(marks > 0, qPrintable(cache.images().value("@CheckBoxCheckedImage")));
    }

    // The command buttons' icons read against the face they sit on, at rest and while focused
    // or pressed, in every preset: the glyph's outline, which is what identifies it, stands
    // out at least 3:1 (the usual floor for graphics). The face is read from the rendered
    // button; the icon is drawn over it as the button draws it.
    void commandIconsStandOut_data()
    {
        // Each row is a preset, one icon and whether the button is pressed; 3 presets times 8
        // icons times 2 states give 48 rows.
        QTest::addColumn<int>("palette");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("toolButton");
        const QStringList icons{"patient_orig.png", "openfile_orig.png", "play_orig.png", "record_orig.png",
                                "save_orig.png",    "print_orig.png",    "settings-icon.png", "settings.png"};
        const QStringList presets{"blue", "green", "dark"};
        for (int palette = 0; palette < presets.size(); ++palette) {
            for (const QString& icon : icons) {
                // The two settings icons go on a QToolButton and the rest on a QPushButton.
                const bool tool = icon.startsWith("settings");
                for (bool pressed : {false, true}) {
                    // For example, "blue_play_orig_pressed" for the play icon on a pressed button
                    // in preset 0.
                    const QString name = presets[palette] + "_" + icon.section('.', 0, 0) + (pressed ? "_pressed" : "");
                    QTest::newRow(qPrintable(name)) << palette << icon << pressed << tool;
                }
            }
        }
    }

    void commandIconsStandOut()
    {
        QFETCH(int, palette);
        QFETCH(QString, icon);
        QFETCH(bool, pressed);
        QFETCH(bool, toolButton);
        const AppStyle style = makeStyleForPalette(palette);
        StyleImageCache cache;
        QWidget host;
        host.setStyleSheet(prepareStyleSheet(style, cache));
        // The cast gives both branches of the conditional the same type.
        QAbstractButton* button = toolButton ? static_cast<QAbstractButton*>(new QToolButton(&host))
                                             : new QPushButton(&host);
        // Checked shares its face with pressed and focused.
        button->setCheckable(pressed);
        // Ticking a checkable button draws the pressed face without holding the mouse down.
        button->setChecked(pressed);
        button->setIconSize(QSize(48, 48));
        button->resize(96, 72);
        // Grabbed before the icon is set, so the centre pixel is the plain face.
        const QImage bare = button->grab().toImage();
        const QColor face = bare.pixelColor(bare.width() / 2, bare.height() / 2);
        // A pressed face must be the preset's selected colour; the resting face must be this same
        // fixed colour in every preset.
        QCOMPARE(face, pressed ? style.selected : QColor(99, 123, 148));
        button->setIcon(QIcon(":/images/" + icon));
        // The icon must change the rendering, which shows that it was loaded and drawn.
        QVERIFY(button->grab().toImage() != bare);

        // Converted to ARGB32 so that qAlpha reads real alpha from every pixel.
        const QImage glyph =
            button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
        // The glyph is painted over a solid fill of the face colour, which gives the colours a
        // viewer sees on the button.
        QImage drawn(glyph.size(), QImage::Format_RGB32);
        drawn.fill(face);
        QPainter(&drawn).drawImage(0, 0, glyph);
        // Pixels off the image or with alpha of at most 13 count as background.
        auto clear = [&glyph](int x, int y) {
            return x < 0 || y < 0 || x >= glyph.width() || y >= glyph.height() || qAlpha(glyph.pixel(x, y)) <= 13;
        };
        // The outline: opaque pixels within two pixels of the clear background.
        int rim = 0;
        // Counts the rim pixels whose composed colour reaches 3:1 against the face.
        int standingOut = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                // Only nearly opaque pixels, with alpha of 242 or more, can belong to the outline.
                if (qAlpha(glyph.pixel(x, y)) < 242)
                    continue;
                bool edge = false;
                // Searches the 5 by 5 square around the pixel and stops at the first clear
                // neighbour.
                for (int dy = -2; dy <= 2 && !edge; ++dy)
                    for (int dx = -2; dx <= 2 && !edge; ++dx)
                        edge = clear(x + dx, y + dy);
                if (!edge)
                    continue;
                ++rim;
                standingOut += contrast(drawn.pixelColor(x, y), face) >= 3.0 ? 1 : 0;
            }
        }
        // A rim of more than 40 pixels keeps the share from resting on a handful of pixels.
        QVERIFY2(rim > 40, qPrintable(QString::number(rim)));
        const double share = double(standingOut) / rim;
        // On failure, prints the share with two decimals, for example "0.91 of the outline at
        // 3:1".
        QVERIFY2(share >= 0.95, qPrintable(QString("%1 of the outline at 3:1").arg(share, 0, 'f', 2)));
    }

    // The calendar drop-down of a date edit shows its arrow at 10 by 10 pixels.
    void dateEditArrowSize()
    {
        // The drop-down arrow is located by pixel brightness in a grab, not by widget geometry.
        StyleImageCache cache;
        QDateEdit edit;
        edit.setCalendarPopup(true);
        edit.setStyleSheet(prepareStyleSheet(makeDarkStyle(), cache));
        edit.resize(200, 36);
        const QImage image = edit.grab().toImage();
        // Light pixels inside the 30 pixel drop-down button are the tinted arrow.
        QRect arrow;
        // Only the rightmost 30 columns are scanned; every pixel with gray above 120 grows the
        // bounding rectangle.
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - 30; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 120)
                    arrow |= QRect(x, y, 1, 1);
        // An empty result means no arrow was drawn at all; the default QRect is empty until the
        // first pixel joins it.
        QVERIFY(!arrow.isEmpty());
        QVERIFY2(arrow.width() <= 10 && arrow.height() <= 10,
                 qPrintable(QStringLiteral("%1x%2").arg(arrow.width()).arg(arrow.height())));
    }

    // Menu bar items stand 3 pixels apart.
    void menuBarSpacing()
    {
        StyleImageCache cache;
        QMenuBar bar;
        bar.setStyleSheet(prepareStyleSheet(makeBlueStyle(), cache));
        QAction* file = bar.addMenu(QStringLiteral("File"))->menuAction();
        QAction* help = bar.addMenu(QStringLiteral("Help"))->menuAction();
        bar.resize(300, 30);
        bar.show();
        // The menu bar must be shown and exposed before actionGeometry gives the laid-out
        // positions.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // QRect::right() is left plus width minus one, so the gap counts the pixels strictly
        // between the items: a right edge at 40 and a next left at 44 give 44 - 40 - 1 = 3.
        QCOMPARE(bar.actionGeometry(help).left() - bar.actionGeometry(file).right() - 1, 3);
    }

    void recolouredImages()
    {
        StyleImageCache cache;
        const AppStyle style = makeGreenStyle();
        // The returned sheet is not needed; the call is made to fill the cache with the recoloured
        // images.
        prepareStyleSheet(style, cache);
        const QImage on(cache.images().value("@DownArrowOnImage"));
        const QImage plain(cache.images().value("@CheckBoxCheckedImage"));
        // The recoloured down arrow is 48 by 48 pixels.
        QCOMPARE(on.size(), QSize(48, 48));
        bool sawIcon = false;
        // Every fully opaque pixel must carry exactly the style's icon colour, and at least one
        // such pixel must exist.
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                if (on.pixelColor(x, y).alpha() == 255) {
                    QCOMPARE(on.pixelColor(x, y).rgb(), style.icon.rgb());
                    sawIcon = true;
                }
        QVERIFY(sawIcon);
        // The check-mark image must have a transparent corner.
        QCOMPARE(plain.pixelColor(0, 0).alpha(), 0);
    }

    void cacheFolderIsPrivateAndRemoved()
    {
        QString dir;
        {
            // Inner scope: the folder is checked while the cache lives and again after its
            // destructor has run.
            StyleImageCache cache;
            dir = cache.dir();
            QVERIFY(QFileInfo(dir).isDir());
            // Others may not read the folder and the group may not write to it.
            QVERIFY(!QFileInfo(dir).permissions().testFlag(QFileDevice::ReadOther));
            QVERIFY(!QFileInfo(dir).permissions().testFlag(QFileDevice::WriteGroup));
            // The folder must not be the working directory.
            QVERIFY(QDir(dir).absolutePath() != QDir::currentPath());
            // Adds one red-tinted copy of the up arrow under the key "@X" with the file name
            // x.png.
            cache.addImage("@X", ":/images/uparrow.png", "x.png", Qt::red);
            QVERIFY(QFileInfo::exists(cache.filePath("x.png")));
        }
        // The destructor removes the folder together with the file written into it.
        QVERIFY(!QFileInfo::exists(dir));
    }

    // A folder that already exists under the old fixed name is neither written nor removed.
    void existingFolderUntouched()
    {
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath(".temp_images"));
        QFile keep(work.filePath(".temp_images/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // The working directory is switched to the temporary one and restored before the checks,
        // so a failing check does not leave it changed for later tests.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        { StyleImageCache cache; prepareStyleSheet(makeBlueStyle(), cache); }
        QDir::setCurrent(previous);
        QVERIFY(QFileInfo::exists(work.filePath(".temp_images/keep.txt")));
        // Only the keep.txt file may be there, so the cache wrote nothing into that folder.
        QCOMPARE(QDir(work.filePath(".temp_images")).entryList(QDir::Files).size(), 1);
    }

    void unwritableFolderKeepsResources()
    {
        // The parent folder cannot be created, so the cache ends up with no folder.
        StyleImageCache cache(QStringLiteral("/nonexistent-folder/for-sure/pelorian-XXXXXX"));
        QVERIFY(cache.dir().isEmpty());
        const QString sheet = prepareStyleSheet(makeBlueStyle(), cache);
        // With no folder, each image key maps to its resource path as it is.
        QCOMPARE(cache.images().value("@UpArrowImage"), QString(":/images/uparrow.png"));
        // The sheet then points straight to resource paths.
        QVERIFY(sheet.contains("url(:/images/downarrow.png)"));
        QVERIFY(!sheet.contains('@'));
    }

    // An existing resource must give a non-null icon and a missing one a null icon.
    void colorizeIcon_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<bool>("empty");
        QTest::newRow("reset") << ":/images/reset.png" << false;
        QTest::newRow("missing") << ":/images/no-such.png" << true;
    }

    void colorizeIcon()
    {
        QFETCH(QString, resource);
        QFETCH(bool, empty);
        // The leading "::" calls the free function rather than this slot of the same name.
        const QIcon icon = ::colorizeIcon(resource, QColor(1, 2, 3));
        QCOMPARE(icon.isNull(), empty);
        if (empty)
            return;
        // Sampled every third pixel in both directions, at a 48 by 48 size.
        const QImage image = icon.pixmap(48, 48).toImage();
        const QImage source(resource);
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) {
                // Alpha must match the source at every sampled pixel, so the shape is kept.
                QCOMPARE(image.pixelColor(x, y).alpha(), source.pixelColor(x, y).alpha());
                // Fully opaque pixels must take the requested colour exactly.
                if (image.pixelColor(x, y).alpha() == 255)
                    QCOMPARE(image.pixelColor(x, y).rgb(), QColor(1, 2, 3).rgb());
            }
    }
};

// QTEST_MAIN builds a QApplication, which the widget tests need.
QTEST_MAIN(TestAppStyle)
#include "tst_appstyle.moc"
