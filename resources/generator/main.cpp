// Draws every image of the program's resources, synthesises its notification tones and
// writes the Qt resource collection file that lists them with the hand-written style sheet.
// Usage: pelorian_resource_generator <output dir> <style sheet path>

#include "resources/generator/glyphs.h"
#include "resources/generator/pictures.h"
#include "resources/generator/tones.h"

#include "plots/plotpalette.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <functional>
#include <vector>

namespace {

using namespace glyphs::colours;

// Describes one image to render. The name is the output file name and the resource alias, and its
// suffix picks the file format and whether the image keeps transparency. The size is in pixels.
struct ImageEntry
{
    QString name;
    QSize size;
    // main passes entry.size back in, so a drawing routine can fit itself to the pixel size
    // without capturing it.
    std::function<void(QPainter&, const QSize&)> draw;
};

// A 64-unit glyph scaled onto a square image of the given side.
ImageEntry icon(const QString& name, std::function<void(QPainter&)> glyph, int side = 64)
{
    // The glyph is captured by copy, so the entry outlives the caller's argument. The scale maps
    // the 64-unit design onto the image: a side of 48 gives 0.75, a side of 43 gives about 0.672
    // and a side of 512 gives 8.
    return {name, QSize(side, side), [glyph](QPainter& p, const QSize& size) {
                p.scale(size.width() / 64.0, size.height() / 64.0);
                glyph(p);
            }};
}

// Unlike icon, no scaling is applied, so the drawing routine works in real pixel coordinates of
// the given size.
ImageEntry picture(const QString& name, QSize size, std::function<void(QPainter&, const QSize&)> draw)
{
    return {name, size, std::move(draw)};
}

// Collects six consecutive palette entries in reverse index order. With start = 10, the result is
// palette[15], palette[14] and so on down to palette[10]. The caller must pass the first index of
// a group that has at least six entries.
std::vector<QColor> paletteGroup(int start)
{
    const PlotPalette palette;
    std::vector<QColor> lowToHigh;
    for (int i = 5; i >= 0; --i)
        lowToHigh.push_back(palette[start + i]);
    return lowToHigh;
}

// The start index is captured by value, and the palette is only read when the image is drawn.
ImageEntry colourMap(const QString& name, int start)
{
    return picture(name, QSize(256, 24), [start](QPainter& p, const QSize& size) {
        pictures::colourBar(p, size, paletteGroup(start));
    });
}

// The list order is the order of the images in the generated qrc. Names must be unique: a repeated
// name would overwrite the earlier file on disk and be listed twice as an alias.
std::vector<ImageEntry> catalogue()
{
    using namespace glyphs;
    // Plain local colours, captured by value into only the lambdas that use them, because a
    // captureless lambda cannot see locals.
    const QColor sibling(200, 60, 90);
    const QColor original(90, 110, 130);
    // The command buttons' face is (99,123,148), and the preset's selected colour while they
    // are focused or pressed: white glyphs with ink details stand out at least 3:1 on each.
    const QColor command = white;
    // Passed as the detail and paper colour to floppy and printer, so the shutter, label and
    // sheets are ink rather than the white default, which would vanish against a white body.
    const QColor commandDetail = ink;
    std::vector<ImageEntry> images = {
        icon("BT1.png", [](QPainter& p) { bluetooth(p, blue); }),
        icon("BT2.png", [](QPainter& p) { bluetooth(p, grey); }),
        icon("Busy2.png", [](QPainter& p) { spinner(p, blue, 0); }),
        icon("Busy3.png", [](QPainter& p) { spinner(p, blue, 1); }),
        icon("Busy4.png", [](QPainter& p) { spinner(p, blue, 2); }),
        icon("T1.png", [](QPainter& p) { thermometer(p, orange, 0.5); }),
        picture("Pelorian logo small.jpg", QSize(240, 64), [](QPainter& p, const QSize& s) {
            // Fills white across the full pixel rectangle before the wordmark is drawn. main also
            // pre-fills .jpg images with white.
            p.fillRect(QRect(QPoint(0, 0), s), white);
            pictures::wordmark(p, s, QStringLiteral("Pelorian"), blue);
        }),
        icon("abnormal.png", [](QPainter& p) { exclamation(p, red); }),
        icon("application-exit.png", [](QPainter& p) { exitDoor(p, ink); }),
        icon("autostart.png", [](QPainter& p) {
            circularArrow(p, teal, 5);
            p.save();
            // Translating and then halving maps design point (x, y) to (16 + x/2, 16 + y/2). The
            // half-size play triangle therefore sits centred inside the circular arrow.
            p.translate(16, 16);
            p.scale(0.5, 0.5);
            play(p, teal);
            // Restoring undoes the translate and scale, so the painter leaves this lambda in the
            // state icon() gave it.
            p.restore();
        }),
        picture("background dark.PNG", QSize(512, 512), [](QPainter& p, const QSize& s) {
            pictures::gradient(p, s, QColor(58, 58, 58), QColor(24, 24, 24));
        }),
        icon("batt.png", [](QPainter& p) { battery(p, 0, grey, false); }),
        icon("batt0.png", [](QPainter& p) { battery(p, 0, red, false); }),
        icon("batt1.png", [](QPainter& p) { battery(p, 1, red, false); }),
        icon("batt2.png", [](QPainter& p) { battery(p, 2, orange, false); }),
        icon("batt3.png", [](QPainter& p) { battery(p, 3, green, false); }),
        icon("batt4.png", [](QPainter& p) { battery(p, 4, green, false); }),
        icon("batt5.png", [](QPainter& p) { battery(p, 4, blue, false); }),
        icon("batt6.png", [](QPainter& p) { battery(p, 4, green, true); }),
        icon("kestrflat.png", [sibling](QPainter& p) { heartTrace(p, sibling); }),
        icon("kestrflat2.png", [sibling](QPainter& p) { heartTrace(p, sibling.darker(130)); }),
        icon("kestrflat3.png", [](QPainter& p) { heartTrace(p, grey); }),
        picture("kestrunebann.png", QSize(480, 96), [sibling](QPainter& p, const QSize& s) {
            pictures::wordmark(p, s, QStringLiteral("Kestrune"), sibling);
        }),
        icon("kestrlogo.png", [sibling](QPainter& p) { heartTrace(p, sibling); }, 128),
        icon("carotid0.png", [](QPainter& p) { vessel(p, false); }),
        icon("carotid1.png", [](QPainter& p) { vessel(p, true); }),
        icon("checkmark.png", [](QPainter& p) { tick(p, white, 8); }, 48),
        icon("circle.png", [](QPainter& p) { ring(p, red, 6); }),
        icon("circledcheckmark.png", [](QPainter& p) {
            disc(p, green);
            tick(p, white, 7);
        }),
        icon("circledcross.png", [](QPainter& p) {
            disc(p, red);
            cross(p, white, 7);
        }),
        icon("clear.png", [](QPainter& p) { eraser(p, red); }),
        icon("clip.png", [](QPainter& p) { paperclip(p, grey); }),
        colourMap("colormap_gray.png", PlotPalette::kGrey),
        colourMap("colormap_hot.png", PlotPalette::kHot),
        colourMap("colormap_inferno.png", PlotPalette::kInferno),
        colourMap("colormap_magma.png", PlotPalette::kMagma),
        colourMap("colormap_parula.png", PlotPalette::kParula),
        colourMap("colormap_pink.png", PlotPalette::kPink),
        colourMap("colormap_viridis.png", PlotPalette::kViridis),
        icon("configIcon.png", [](QPainter& p) { gear(p, teal); }),
        picture("connORIGinfo.png", QSize(480, 270), [](QPainter& p, const QSize& s) {
            pictures::connectionDiagram(p, s, false);
        }),
        picture("connUSBinfo.png", QSize(480, 270), [](QPainter& p, const QSize& s) {
            pictures::connectionDiagram(p, s, true);
        }),
        icon("connect.png", [](QPainter& p) { plug(p, green, true); }),
        icon("correct.png", [](QPainter& p) {
            disc(p, green);
            tick(p, white, 7);
        }, 48),
        icon("correctgray.png", [](QPainter& p) {
            disc(p, paleGrey);
            tick(p, white, 7);
        }, 48),
        icon("correctgrayscale.png", [](QPainter& p) {
            disc(p, QColor(90, 90, 90));
            tick(p, white, 7);
        }, 48),
        icon("cross.png", [](QPainter& p) { cross(p, red, 8, 14); }),
        icon("cross2.png", [](QPainter& p) {
            badge(p, red);
            cross(p, white, 7);
        }),
        icon("cursor_green.png", [](QPainter& p) { disc(p, green, 10); }, 43),
        icon("cursor_green2.png", [](QPainter& p) { ring(p, green, 8); }, 43),
        icon("cursor_orange.png", [](QPainter& p) { disc(p, orange, 10); }, 43),
        icon("cursor_orange2.png", [](QPainter& p) { ring(p, orange, 8); }, 43),
        icon("cursor_red.png", [](QPainter& p) { disc(p, red, 10); }, 43),
        icon("cursor_red2.png", [](QPainter& p) { ring(p, red, 8); }, 43),
        icon("data-syncing-512.png", [](QPainter& p) { cloudSync(p, blue); }, 512),
        icon("disconnect.png", [](QPainter& p) { plug(p, grey, false); }),
        icon("downarrow.png", [](QPainter& p) { chevron(p, white, 0); }, 48),
        icon("dual.png", [](QPainter& p) {
            wave(p, blue, 0);
            // No save/restore is needed because nothing is drawn afterwards. After this step,
            // design y maps to 64 - 0.6y, so y = 0 lands at 64 and y = 64 at 25.6. The second wave
            // is flipped upside down and squashed into the lower part of the icon.
            p.translate(0, 64);
            p.scale(1, -0.6);
            wave(p, green, 0);
        }),
        icon("exclam.png", [](QPainter& p) { warning(p, yellow); }),
        icon("folder (2).png", [](QPainter& p) { folder(p, yellow, true); }),
        icon("folder.png", [](QPainter& p) { folder(p, yellow, false); }),
        icon("greenind.png", [](QPainter& p) { indicator(p, green); }),
        icon("greyind.png", [](QPainter& p) { indicator(p, grey); }),
        icon("history.png", [](QPainter& p) { clock(p, blue, true); }),
        icon("icon-info.png", [](QPainter& p) { info(p, teal); }),
        icon("info.png", [](QPainter& p) { info(p, blue); }),
        icon("leftarrow.png", [](QPainter& p) { chevron(p, white, 90); }, 48),
        picture("logo.bmp", QSize(320, 96), [](QPainter& p, const QSize& s) {
            // The .bmp version is filled white here, and main also fills .bmp images white. The
            // .png version below has no fill, so it keeps a transparent background.
            p.fillRect(QRect(QPoint(0, 0), s), white);
            pictures::wordmark(p, s, QStringLiteral("Pelorian"), blue);
        }),
        picture("logo.png", QSize(320, 96), [](QPainter& p, const QSize& s) {
            pictures::wordmark(p, s, QStringLiteral("Pelorian"), blue);
        }),
        icon("low-battery.png", [](QPainter& p) { battery(p, 1, red, false); }),
        icon("marker_lines.png", [](QPainter& p) { markers(p, true); }),
        icon("marker_point.png", [](QPainter& p) { markers(p, false); }),
        icon("missing.png", [](QPainter& p) { question(p, grey); }),
        icon("nomogram.png", [](QPainter& p) { nomogram(p); }),
        icon("normal.png", [](QPainter& p) {
            disc(p, green);
            tick(p, white, 7);
        }),
        icon("notes.png", [](QPainter& p) { notes(p, blue); }),
        icon("off.png", [](QPainter& p) { toggle(p, false); }),
        icon("on.png", [](QPainter& p) { toggle(p, true); }),
        icon("openfile_orig.png", [command](QPainter& p) { folder(p, command, true, QColor(225, 225, 225)); }),
        icon("orig_nomo.png", [](QPainter& p) { nomogram(p); }, 128),
        icon("original.png", [original](QPainter& p) { probe(p, original); }),
        icon("outcome_icon.png", [](QPainter& p) { clipboard(p, teal, green); }),
        icon("pastels.png", [](QPainter& p) { swatches(p); }),
        icon("patient.png", [](QPainter& p) { person(p, blue, true); }),
        icon("patient_orig.png", [command](QPainter& p) { person(p, command, true); }),
        picture("pelorian.ico", QSize(64, 64), [](QPainter& p, const QSize& s) {
            // The .ico entries do the 64-unit scaling by hand. At 64 × 64 the factor is 1. The
            // "ico" suffix becomes the save format, so QImage::save fails unless an ICO image
            // writer is available, and main then exits with 1.
            p.scale(s.width() / 64.0, s.height() / 64.0);
            logoMark(p, blue);
        }),
        icon("pelorian.png", [](QPainter& p) { logoMark(p, blue); }, 256),
        picture("pelorianlogo.png", QSize(480, 128), [](QPainter& p, const QSize& s) {
            pictures::wordmark(p, s, QStringLiteral("Pelorian"), blue);
        }),
        picture("pelologo.ico", QSize(64, 64), [](QPainter& p, const QSize& s) {
            p.scale(s.width() / 64.0, s.height() / 64.0);
            logoMark(p, teal);
        }),
        picture("pink2.PNG", QSize(256, 256), [](QPainter& p, const QSize& s) {
            pictures::gradient(p, s, QColor(255, 230, 240), QColor(250, 200, 220));
        }),
        icon("play.png", [](QPainter& p) { play(p, green); }),
        icon("play_orig.png", [command](QPainter& p) { play(p, command); }),
        icon("print.png", [](QPainter& p) { printer(p, blue); }),
        icon("print_orig.png", [command, commandDetail](QPainter& p) { printer(p, command, commandDetail); }),
        icon("printer.png", [](QPainter& p) { printer(p, ink); }),
        icon("pt.png", [](QPainter& p) { person(p, teal, false); }),
        icon("question.png", [](QPainter& p) { question(p, blue); }),
        icon("recomm_orig.png", [original](QPainter& p) { clipboard(p, original, orange); }),
        icon("record.png", [](QPainter& p) { record(p, red); }),
        icon("record2.png", [](QPainter& p) {
            ring(p, red, 4);
            record(p, red);
        }),
        icon("record_orig.png", [command](QPainter& p) { record(p, command); }),
        icon("reset.png", [](QPainter& p) { circularArrow(p, white, 7); }, 48),
        picture("riskMen.jpg", QSize(320, 200), [](QPainter& p, const QSize& s) { pictures::riskChart(p, s, false); }),
        picture("riskWomen.jpg", QSize(320, 200), [](QPainter& p, const QSize& s) { pictures::riskChart(p, s, true); }),
        icon("rightarrow.png", [](QPainter& p) { chevron(p, white, -90); }, 48),
        icon("save.png", [](QPainter& p) { floppy(p, blue); }),
        icon("save2.png", [](QPainter& p) { floppy(p, teal); }),
        icon("save3.png", [](QPainter& p) { floppy(p, ink); }),
        icon("save_orig.png", [command, commandDetail](QPainter& p) { floppy(p, command, commandDetail); }),
        icon("settings-icon.png", [command](QPainter& p) { gear(p, command); }),
        icon("settings.png", [command](QPainter& p) { gear(p, command); }),
        icon("settings_orig.png", [original](QPainter& p) { gear(p, original); }),
        picture("shortcuts.png", QSize(2112, 1082), pictures::shortcutHelp),
        picture("side.bmp", QSize(160, 600), [](QPainter& p, const QSize& s) {
            // The darker colour matches the command button face given in the comment above.
            pictures::banner(p, s, QColor(226, 234, 241), QColor(99, 123, 148));
        }),
        icon("signalbad.png", [](QPainter& p) { signalBars(p, 1, red); }),
        icon("signalbad2.png", [](QPainter& p) { signalBars(p, 2, orange); }),
        icon("signalok.png", [](QPainter& p) { signalBars(p, 4, green); }),
        icon("signalok_smile.png", [](QPainter& p) { face(p, green, 1); }),
        icon("signalpoor_smile.png", [](QPainter& p) { face(p, orange, -1); }),
        icon("speaker.png", [](QPainter& p) { speaker(p, ink, false); }),
        icon("speakermute.png", [](QPainter& p) { speaker(p, ink, true); }),
        icon("stop.png", [](QPainter& p) { stop(p, red); }),
        icon("stop2.png", [](QPainter& p) {
            ring(p, red, 4);
            stop(p, red);
        }),
        icon("stop_orig.png", [original](QPainter& p) { stop(p, original); }),
        icon("swap.png", [](QPainter& p) { swapArrows(p, blue); }),
        icon("swap_orig.png", [original](QPainter& p) { swapArrows(p, original); }),
        icon("temphigh.png", [](QPainter& p) { thermometer(p, red, 0.9); }),
        icon("tempnormal.png", [](QPainter& p) { thermometer(p, green, 0.45); }),
        icon("tick.png", [](QPainter& p) { tick(p, green, 8); }),
        icon("uparrow.png", [](QPainter& p) { chevron(p, white, 180); }, 48),
        icon("usb.png", [](QPainter& p) { usb(p, ink); }),
        icon("usb2.png", [](QPainter& p) { usb(p, blue); }),
        icon("warning.png", [](QPainter& p) { warning(p, orange); }),
        icon("waveexpert.png", [](QPainter& p) { wave(p, orange, 2); }),
        icon("waveline.png", [](QPainter& p) { wave(p, blue, 0); }),
        icon("wavesolid.png", [](QPainter& p) { wave(p, blue, 1); }),
        icon("wrong.png", [](QPainter& p) {
            disc(p, red);
            cross(p, white, 7);
        }, 48),
        icon("wronggray.png", [](QPainter& p) {
            disc(p, paleGrey);
            cross(p, white, 7);
        }, 48),
        icon("wronggrayscale.png", [](QPainter& p) {
            disc(p, QColor(60, 60, 60));
            cross(p, white, 7);
        }, 48),
        picture("Medical-report.ico", QSize(64, 64), [](QPainter& p, const QSize& s) {
            p.scale(s.width() / 64.0, s.height() / 64.0);
            clipboard(p, blue, red);
        }),
    };
    // Returned by value. main iterates over the temporary, which lives until the loop ends.
    return images;
}

// The name is the base file name. main appends an optional "_soft" suffix and ".wav" to it. The
// notes are handed unchanged to writeTone.
struct SoundEntry
{
    QString name;
    std::vector<ToneNote> notes;
};

std::vector<SoundEntry> sounds()
{
    // Rising chime when the probe connects, falling when it goes, three low beeps for the battery.
    return {
        {"connected", {{660, 0.12}, {880, 0.12}, {1320, 0.22}}},
        {"disconnected", {{1320, 0.12}, {880, 0.12}, {440, 0.26}}},
        {"BattLow1", {{520, 0.12}, {0, 0.08}, {520, 0.12}, {0, 0.08}, {390, 0.3}}},
    };
}

// The comparison is case-insensitive, so ".JPG" and ".Bmp" also match. These formats are written
// without alpha. The ".PNG" and ".ico" names return false and keep their transparency.
bool isOpaqueFormat(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(".jpg") || lower.endsWith(".bmp");
}

QString escaped(const QString& text)
{
    // Replaces <, >, & and " with entities, so a name or path containing them cannot break the qrc
    // XML. For example, "a&b.png" becomes "a&amp;b.png".
    return text.toHtmlEscaped();
}

} // namespace

int main(int argc, char** argv)
{
    // The QGuiApplication is created before any painting, because drawing text through QPainter
    // needs the font system that it sets up. Exit codes are 2 for bad usage, 1 for any I/O failure
    // and 0 for success.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: " << argv[0] << " <output dir> <style sheet>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Made absolute because rcc resolves relative paths in a qrc against the qrc's own directory,
    // which is the output directory rather than the current one.
    const QString styleSheet = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    // mkpath also succeeds when the directory already exists, so reruns into the same output
    // directory are accepted.
    if (!out.mkpath("images") || !out.mkpath("sounds")) {
        QTextStream(stderr) << "cannot create " << out.path() << "\n";
        return 1;
    }

    // The qrc text is built in memory and written only after every image and sound is saved. A
    // failure part-way leaves no new qrc behind, although files already written stay on disk.
    QString qrc;
    QTextStream xml(&qrc);
    xml << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/images\">\n";
    for (const ImageEntry& entry : catalogue()) {
        QImage image(entry.size, QImage::Format_ARGB32_Premultiplied);
        // Opaque formats start from white rather than transparent. Otherwise, dropping alpha when
        // converting to RGB32 would turn the uncovered and antialiased edge pixels dark instead of
        // blending them onto white.
        image.fill(isOpaqueFormat(entry.name) ? Qt::white : Qt::transparent);
        {
            // The painter is scoped so that it ends before the image is converted and saved. An
            // active painter must finish before the image is used elsewhere.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            entry.draw(painter, entry.size);
        }
        const QString path = out.filePath("images/" + entry.name);
        // The suffix is lower-cased to name the writer format. "background dark.PNG" gives "png"
        // and "folder (2).png" gives "png".
        const QByteArray format = QFileInfo(entry.name).suffix().toLower().toLatin1();
        const QImage stored = isOpaqueFormat(entry.name) ? image.convertToFormat(QImage::Format_RGB32) : image;
        if (!stored.save(path, format.constData())) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
        // The alias equals the file name, so an image is reached as ":/images/<name>". The path is
        // relative to the qrc, which sits in the output directory above images/.
        xml << "  <file alias=\"" << escaped(entry.name) << "\">images/" << escaped(entry.name) << "</file>\n";
    }
    xml << "</qresource>\n<qresource prefix=\"/sounds\">\n";
    for (const SoundEntry& sound : sounds()) {
        // Each tone is written twice, at amplitude 0.7 and at 0.25. For example, "connected"
        // yields connected.wav and connected_soft.wav, so three sounds give six files.
        for (const auto& [suffix, amplitude] : {std::make_pair(QString(), 0.7), std::make_pair(QString("_soft"), 0.25)}) {
            const QString name = sound.name + suffix + ".wav";
            // On the first failure the program stops with exit code 1, and the qrc is never
            // written.
            if (!writeTone(out.filePath("sounds/" + name), sound.notes, amplitude)) {
                QTextStream(stderr) << "cannot write " << name << "\n";
                return 1;
            }
            xml << "  <file alias=\"" << name << "\">sounds/" << name << "</file>\n";
        }
    }
    xml << "</qresource>\n<qresource prefix=\"/stylesheets\">\n";
    // The style sheet is referenced by absolute path and exposed as ":/stylesheets/main.css". It
    // is not copied into the output directory.
    xml << "  <file alias=\"main.css\">" << escaped(styleSheet) << "</file>\n";
    xml << "</qresource>\n</RCC>\n";
    // QTextStream buffers its writes, so it is flushed before qrc is read. Without the flush, the
    // closing tags could be missing from the string.
    xml.flush();

    QFile file(out.filePath("pelorian.qrc"));
    // Truncate replaces any previous qrc. The text is written as UTF-8, and a negative return from
    // write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc.toUtf8()) < 0) {
        QTextStream(stderr) << "cannot write " << file.fileName() << "\n";
        return 1;
    }
    return 0;
}
