/*
 * Tests turning a plot into a one-page PDF and offering it for dragging. One group checks the
 * suggested file name and its UTF-8-safe truncation. Another checks the PDF bytes: the page count
 * and media box, plus an optional render with pdftoppm to see where the ink lands. The rest follow
 * the life of the drag files that PlotDragFiles keeps: timed expiry, early discard, removal on
 * destruction or application quit, and a startup sweep of old leftovers.
 */
#include "plot/PlotPdfExport.h"

#include "core/DeferredScheduler.h"
#include "plot/PlotDragFiles.h"

#include "PlotTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <utime.h>

namespace {

// Each label becomes one series, in columns numbered from 0. The vector is taken by value so that
// each label can be moved into its series.
QString nameFor(std::vector<QString> labels, PlotMode mode = PlotMode::timeseries, int pane = 0) {
    PlotCanvasInputs in;
    in.paneID = pane;
    in.mode = mode;
    int column = 0;
    for (QString& label : labels)
        in.series.push_back(makeSeries(column++, {}, std::move(label)));
    return plotPDFSuggestedName(in);
}

// Two traces of 201 points over x 0 … 10, a sine and a cosine, inside a plot rectangle that leaves
// 104.5 units to the right and 50 below.
PlotTraceLayer sampleLayer(QSizeF size) {
    PlotTraceLayer layer;
    layer.canvasSize = size;
    // At a width of 640 the rectangle spans x 0.5 … 536, which puts the column x = 600 checked
    // later outside it.
    layer.plotRect = QRectF(0.5, 0, size.width() - 104.5, size.height() - 50);
    layer.traceColors = {QColor("#3B8F6D"), QColor("#497FC2")};
    std::vector<PlotPoint> a, b;
    for (int i = 0; i <= 200; ++i) {
        a.push_back({i / 20.0, std::sin(i / 10.0)});
        b.push_back({i / 20.0, std::cos(i / 7.0)});
    }
    layer.series = {makeSeries(0, a), makeSeries(1, b)};
    layer.plan = PlotDataPlan{{0, 10}, {-1.2, 1.2}, {}, false, false, true, {}};
    return layer;
}

} // namespace

// Slashes, colons and tabs become hyphens, and a label is trimmed. A label that ends up empty
// falls back to the pane's number plus one: pane 2 gives "Plot 3". The name is not cut here: 300
// letters plus " Time.pdf" stays 309 characters long.
TEST(PlotPdfExport, SuggestedNames) {
    EXPECT_EQ(nameFor({"Accel X"}), "Accel X Time.pdf");
    EXPECT_EQ(nameFor({"Accel X"}, PlotMode::fft), "Accel X FFT.pdf");
    EXPECT_EQ(nameFor({"a/b: c"}), "a-b- c Time.pdf");
    EXPECT_EQ(nameFor({"   "}, PlotMode::timeseries, 2), "Corvane Plot 3 Time.pdf");
    EXPECT_EQ(nameFor({}, PlotMode::timeseries, 2), "Corvane Plot 3 Time.pdf");
    // Trimming " ? " leaves "?", which is replaced, so the stem is a lone hyphen rather than the
    // fallback.
    EXPECT_EQ(nameFor({" ? "}), "- Time.pdf");
    EXPECT_EQ(nameFor({"\n"}), "Corvane Plot 1 Time.pdf");
    EXPECT_EQ(nameFor({"x\ty"}), "x-y Time.pdf");
    EXPECT_EQ(nameFor({QString(300, u'a')}).size(), 300 + 9);
}

TEST(PlotPdfExport, LongNamesAreCutAtACharacterBoundary) {
    // The stem is 100 one-byte letters plus 40 × (2 + 4) UTF-8 bytes, 340 in all. With the suffix
    // that is 349 bytes, so it has to be cut below 255. The emoji is a surrogate pair in a
    // QString.
    const QString stem = QString(100, u'a') + QString::fromUtf8("é😀").repeated(40);
    const QString name = stem + " Time.pdf";
    const QString cut = truncatedFileName(name, 255);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(" Time.pdf"));
    // chopped(9) drops " Time.pdf", so what is left of the stem must be a prefix of the original.
    EXPECT_TRUE(name.startsWith(cut.chopped(9)));
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut); // no broken surrogate pair
    EXPECT_EQ(truncatedFileName("short Time.pdf", 255), "short Time.pdf");
}

TEST(PlotPdfExport, OnePageOfThePlotSize) {
    // A canvas one unit wide gives no PDF at all.
    EXPECT_TRUE(plotPDFData(sampleLayer({1, 500})).isEmpty());
    const QByteArray pdf = plotPDFData(sampleLayer({640, 300}));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The three spellings cover the spacing a writer may use. "/Type /Pages" matches none of them,
    // because the next character is "s".
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type/Page\n"),
              1);
    // Media box sizes are in points. Rendering at 72 dpi below therefore gives one pixel per
    // point, which is why the image must be exactly 640 × 300.
    const QRegularExpression mediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const auto match = mediaBox.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_NEAR(match.captured(1).toDouble(), 640, 0.01);
    EXPECT_NEAR(match.captured(2).toDouble(), 300, 0.01);

    // pdftoppm renders it, and the traces are where they are on screen.
    const QString tool = QStandardPaths::findExecutable("pdftoppm");
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftoppm not installed";
    QTemporaryDir dir;
    QFile file(dir.filePath("plot.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    // Without CORVANE_TEST_BIN the render goes into the temporary folder and is deleted with it.
    const QString outDir = qEnvironmentVariable("CORVANE_TEST_BIN", dir.path());
    const QString prefix = QDir(outDir).filePath("plot-pdf-render");
    // With -singlefile, pdftoppm writes prefix.png without a page-number suffix, which is the name
    // the next line opens.
    ASSERT_EQ(QProcess::execute(tool, {"-png", "-r", "72", "-singlefile", file.fileName(), prefix}),
              0);
    const QImage image(prefix + ".png");
    ASSERT_EQ(image.size(), QSize(640, 300));
    // Pixels with saturation above 60 are counted as trace ink. More than 500 of them means the
    // coloured traces were drawn, not just the grey frame.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).saturation() > 60)
                ++coloured;
    EXPECT_GT(coloured, 500);
    // Nothing right of the plot rectangle.
    for (int y = 0; y < image.height(); ++y)
        EXPECT_LT(QColor(image.pixel(600, y)).saturation(), 30);
}

// The drag carries the bytes and a file of them. The file outlives the drag data, since a
// drop target reads it after the drop, and goes a day later or when the files are let go of
// (the application quits); a drag that ends without a drop removes it at once.
TEST(PlotPdfExport, DragDataOffersBytesAndAFileThatOutlivesTheDrag) {
    // The scheduler moves time only when advance() is called, so the one-day expiry can be stepped
    // hour by hour.
    ManualScheduler scheduler;
    auto files = std::make_unique<PlotDragFiles>(scheduler);
    const QByteArray pdf = plotPDFData(sampleLayer({320, 200}));
    std::unique_ptr<QMimeData> mime(makePlotPDFMimeData("Accel X Time.pdf", pdf, *files));
    EXPECT_EQ(mime->data("application/pdf"), pdf);
    ASSERT_EQ(mime->urls().size(), 1);
    const QString path = mime->urls().front().toLocalFile();
    EXPECT_TRUE(path.endsWith("/Accel X Time.pdf"));
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("corvane-plot-"));
    // Deleting the mime data must leave the file in place; only the scheduled expiry removes it.
    mime.reset(); // the drag is over
    scheduler.advance(std::chrono::hours(23));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "gone before the drop target read it";
    EXPECT_EQ(file.readAll(), pdf);
    file.close();
    // 23 + 1 hours makes a full day: the folder goes and the registry is empty.
    scheduler.advance(std::chrono::hours(1));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(files->count(), 0u);

    std::unique_ptr<QMimeData> kept(makePlotPDFMimeData("Kept Time.pdf", pdf, *files));
    const QString keptFolder = QFileInfo(kept->urls().front().toLocalFile()).absolutePath();
    std::unique_ptr<QMimeData> cancelled(makePlotPDFMimeData("Accel X Time.pdf", pdf, *files));
    ASSERT_EQ(cancelled->urls().size(), 1);
    const QString cancelledFolder =
        QFileInfo(cancelled->urls().front().toLocalFile()).absolutePath();
    // Discarding a cancelled drag removes its folder and its URL but keeps the bytes in the mime
    // data.
    discardPlotPDFFile(*cancelled, *files);
    EXPECT_FALSE(QFileInfo::exists(cancelledFolder));
    EXPECT_TRUE(cancelled->urls().isEmpty());
    EXPECT_EQ(cancelled->data("application/pdf"), pdf);
    EXPECT_TRUE(QFileInfo::exists(keptFolder));
    // Destroying the registry removes every folder it still holds and cancels their pending
    // expiries.
    files.reset();
    EXPECT_FALSE(QFileInfo::exists(keptFolder));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    PlotDragFiles unused(scheduler);
    // Empty bytes give neither a format nor a file, and nothing is registered.
    std::unique_ptr<QMimeData> empty(makePlotPDFMimeData("x Time.pdf", {}, unused));
    EXPECT_TRUE(empty->urls().isEmpty());
    EXPECT_FALSE(empty->hasFormat("application/pdf"));
    EXPECT_EQ(unused.count(), 0u);
}

// The files that a run killed before it could clean up go once they are a day old; what is
// younger (another instance may still offer it) or is not plainly such a file stays.
TEST(PlotDragFiles, LeftoversOfEarlierRunsGoOnceADayOld) {
    QTemporaryDir temp;
    const QDir root(temp.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The folder's times are set last, because creating the PDF and the subfolder inside it
    // changes the folder's modification time.
    const auto make = [&](const QString& name, qint64 ageHours, bool withSubfolder = false) {
        EXPECT_TRUE(root.mkdir(name));
        QFile pdf(root.filePath(name + "/Plot Time.pdf"));
        EXPECT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4");
        pdf.close();
        if (withSubfolder) {
            EXPECT_TRUE(root.mkdir(name + "/inner"));
        }
        // Seconds since the epoch, pushed ageHours into the past: 30 hours is 108000 seconds.
        const qint64 changed = now.toSecsSinceEpoch() - ageHours * 3600;
        const utimbuf times{time_t(changed), time_t(changed)};
        EXPECT_EQ(::utime(QFile::encodeName(root.filePath(name)).constData(), &times), 0);
    };
    make("corvane-plot-aB3dE9", 30);       // a killed run's, old: goes
    make("corvane-plot-Zz0000", 2);        // young: stays
    make("corvane-plot-old", 30);          // not a name of ours: stays
    make("corvane-plot-Qq1111", 30, true); // holds a folder: stays
    make("other-aB3dE9", 30);              // another program's: stays
    // A link to the young folder, old enough by name pattern but never followed.
    ASSERT_TRUE(QFile::link(root.filePath("corvane-plot-Zz0000"),
                            root.filePath("corvane-plot-Ln2222"))); // a link: stays
    // The cutoff is a day before now. Only matching folders last changed before it are candidates
    // for removal.
    PlotDragFiles::sweepLeftovers(temp.path(), double(now.toSecsSinceEpoch()) - 24 * 3600);
    QStringList left = root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    EXPECT_EQ(left, QStringList({"corvane-plot-Ln2222", "corvane-plot-Qq1111",
                                 "corvane-plot-Zz0000", "corvane-plot-old", "other-aB3dE9"}));
}

// The application's files go when its event loop ends, however it was asked to quit.
TEST(PlotDragFiles, TheApplicationsFilesGoWhenItQuits) {
    PlotDragFiles& files = PlotDragFiles::shared();
    const QString path = files.add("Quit Time.pdf", "%PDF-1.4");
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(path));
    // The zero-delay timer fires once exec() is running its loop, so quit is reached from inside
    // the event loop, as in the application.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    EXPECT_EQ(files.count(), 0u);
}
