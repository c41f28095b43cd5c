// chart_bench: a full repaint of the strip charts, 1000 pixels wide with ten
// charts, over a two-minute drive and over a two-hour one, and two two-hour
// drives compared two readings to a chart, offscreen. Each
// pixel column's lowest and highest value is drawn, so the two should cost
// about the same; the aim is under 16 ms, one frame at 60 Hz. Then a
// recorded two-hour session opened whole from its archive until its charts
// are painted (aim 300 ms), and what a ten-hour one holds in memory. Then
// the tuning views over the same two hours: the cell table counted and shown
// from the archive (aim 200 ms), the correction per cell and a tune's table
// with it applied (aim 200 ms), and a scatter plot of every cycle repainted
// (aim 16 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "analysis/tune_table.h"
#include "app/cell_dock.h"
#include "app/chart_dock.h"
#include "app/scatter_plot.h"
#include "app/strip_chart.h"
#include "data/readings.h"
#include "platform/clock.h"
#include "record/drive_reader.h"
#include "record/session_archive.h"
#include "view/chart_history.h"

namespace {

// A clock that stands at the end of the drive.
class FixedClock : public Clock {
public:
    explicit FixedClock(int64_t us) : m_us(us) {}
    int64_t CalendarSeconds() override { return 0; }
    std::string TimeOfDay() override { return "00:00:00"; }
    std::string Date() override { return "01/01/26"; }
    int64_t MonotonicMs() override { return m_us / 1000; }
    int64_t MonotonicUs() override { return m_us; }
    int64_t EpochMs() override { return 0; }
    int UtcOffsetMinutes() override { return 0; }
    void SleepUntilUs(int64_t) override {}

private:
    int64_t m_us;
};

// A drive of the given length at 2.2 cycles a second, every reading moving.
void FillDrive(ChartHistory& history, double seconds)
{
    history.Connected({0, 0, 0}, "COM1", "");
    const int cycles = static_cast<int>(seconds * 2.2);
    for (int i = 0; i < cycles; ++i) {
        LiveData data{StartBlocks(), {}, {}};
        for (size_t b = 0; b < data.blocks.Msg0Data.size(); ++b) {
            data.blocks.Msg0Data[b] = static_cast<uint8_t>(128 + 100 * std::sin(i * 0.01 + b));
        }
        history.CycleCompleted(static_cast<int64_t>(i / 2.2 * 1e6), data, false);
    }
}

// A chart of its own for each of the default readings.
std::vector<StripChart::ChartGroup> DefaultCharts()
{
    std::vector<StripChart::ChartGroup> charts;
    for (const QString& column : ChartDock::DefaultColumns()) {
        for (size_t i = 0; i < Readings().size(); ++i) {
            if (column == QString::fromLatin1(Readings()[i].column)) charts.push_back({i});
        }
    }
    return charts;
}

// The same readings two to a chart, on scales of their own.
std::vector<StripChart::ChartGroup> PairedCharts()
{
    std::vector<StripChart::ChartGroup> charts;
    for (const StripChart::ChartGroup& chart : DefaultCharts()) {
        if (charts.empty() || charts.back().size() == 2) charts.emplace_back();
        charts.back().push_back(chart.front());
    }
    return charts;
}

// A recorded drive as the charts take it whole, every reading moving.
DriveReadings SyntheticDrive(double seconds)
{
    DriveReadings drive;
    for (double t = 0; t < seconds; t += 1 / 2.2) drive.seconds.push_back(t);
    for (size_t r = 0; r < Readings().size(); ++r) {
        drive.values.emplace_back();
        for (size_t i = 0; i < drive.seconds.size(); ++i)
            drive.values.back().push_back(static_cast<float>(128 + 100 * std::sin(i * 0.01 + r)));
    }
    return drive;
}

// Live, the whole drive zoomed into view (the worst case for the long one);
// compared, two recorded drives as long, shown whole, two readings a chart.
double MedianRepaintMs(double driveSeconds, bool compared = false)
{
    ChartHistory history, other;
    FixedClock clock(static_cast<int64_t>(driveSeconds * 1e6));
    StripChart chart(history, clock);
    chart.resize(1000, 800);
    if (compared) {
        history.ShowDrive(SyntheticDrive(driveSeconds));
        other.ShowDrive(SyntheticDrive(driveSeconds));
        chart.SetCharts(PairedCharts());
        chart.Compare(&other, 30);
        chart.Fit();
    } else {
        FillDrive(history, driveSeconds);
        chart.SetCharts(DefaultCharts());
        while (chart.Span() < driveSeconds) {
            QWheelEvent zoomOut(QPointF(999, 400), QPointF(999, 400), {}, QPoint(0, -120), Qt::NoButton, {},
                                Qt::NoScrollPhase, false);
            QApplication::sendEvent(&chart, &zoomOut);
        }
    }
    QImage image(chart.size(), QImage::Format_RGB32);
    std::vector<double> times;
    for (int run = 0; run < 30; ++run) {
        QElapsedTimer timer;
        timer.start();
        chart.render(&image);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// An archive holding one session of the given length at 2.2 cycles a
// second, written in batches the archive's queue holds.
std::string RecordedDrive(double seconds)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("chart-bench-" + std::to_string(::getpid()) + ".sqlite")).string();
    SessionArchive::Options options;
    options.path = path;
    options.programVersion = "bench";
    SessionArchive archive(options);
    archive.Connected({0, 1'800'000'000'000, 0}, "COM1", "");
    const int cycles = static_cast<int>(seconds * 2.2);
    for (int i = 0; i < cycles; ++i) {
        LiveData data{StartBlocks(), {}, {}};
        for (size_t b = 0; b < data.blocks.Msg0Data.size(); ++b) {
            data.blocks.Msg0Data[b] = static_cast<uint8_t>(128 + 100 * std::sin(i * 0.01 + b));
        }
        archive.CycleCompleted(static_cast<int64_t>(i / 2.2 * 1e6), data, false);
        if (i % 10000 == 9999) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    archive.Disconnected(static_cast<int64_t>(seconds * 1e6));
    archive.Finish();
    if (archive.CyclesLost() > 0) {
        std::fprintf(stderr, "chart_bench: the archive lost %llu cycles\n",
                     static_cast<unsigned long long>(archive.CyclesLost()));
    }
    return path;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The archive's first session on the charts, whole.
void ShowRecordedDrive(const std::string& archive, ChartHistory& history)
{
    DriveReadings drive;
    std::string error;
    if (!ReadDrive(archive, 1, &drive, &error)) std::fprintf(stderr, "chart_bench: %s\n", error.c_str());
    history.ShowDrive(std::move(drive));
}

// From the archive to a painted chart of the whole drive.
double OpenAndPaintMs(const std::string& archive, double seconds)
{
    ChartHistory history;
    FixedClock clock(0);
    StripChart chart(history, clock);
    chart.SetCharts(DefaultCharts());
    chart.resize(1000, 800);
    QImage image(chart.size(), QImage::Format_RGB32);
    QElapsedTimer timer;
    timer.start();
    ShowRecordedDrive(archive, history);
    chart.Fit();
    chart.render(&image);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (chart.Span() < seconds) std::fprintf(stderr, "chart_bench: the drive is not whole in view\n");
    return ms;
}

// What a drive of this length holds once it is on the charts.
long DriveKiB(const std::string& archive)
{
    const long before = ResidentKiB();
    ChartHistory history;
    ShowRecordedDrive(archive, history);
    return ResidentKiB() - before;
}

// From the archive to the default cell table (block learn by speed and airflow) counted and shown.
double CellTableMs(const std::string& archive)
{
    ChartHistory history;
    CellDock cells(CellDock::Kind::kTable, history, {}, nullptr);
    cells.SetInputs({{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "", ""}, "Right O2 BLM");
    QElapsedTimer timer;
    timer.start();
    ShowRecordedDrive(archive, history);
    cells.Refresh();
    return timer.nsecsElapsed() / 1e6;
}

// From the archive to the correction per cell and a tune's table with it
// applied, written as a grid to paste.
double CorrectionAndAppliedMs(const std::string& archive)
{
    QElapsedTimer timer;
    timer.start();
    DriveReadings drive;
    std::string error;
    if (!ReadDrive(archive, 1, &drive, &error)) std::fprintf(stderr, "chart_bench: %s\n", error.c_str());
    CellSetupError fault;
    std::optional<CellParts> parts =
        BuildCells({{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "", kDefaultCorrection},
                   UnitSystem::kUs, &fault);
    CountDrive(drive, *parts);
    const TuneTable tune{11, 12, std::vector<double>(11 * 12, 60), std::vector<std::string>(11 * 12, "60"), 0};
    const std::string grid =
        FiguresGrid(ApplyCorrections(tune, *parts->corrections, 5), "corner", AppliedDecimals(tune), GridForm::kCsv);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (grid.empty()) std::fprintf(stderr, "chart_bench: no applied table\n");
    return ms;
}

// Every cycle of two hours as a point, coloured, repainted 640 by 480.
double MedianScatterRepaintMs(double seconds)
{
    ScatterPlot plot(nullptr);
    plot.resize(640, 480);
    std::vector<ScatterPoint> points;
    const int cycles = static_cast<int>(seconds * 2.2);
    for (int i = 0; i < cycles; ++i)
        points.push_back(
            {1500 + 1200 * std::sin(i * 0.013), 40 + 35 * std::sin(i * 0.007), 128 + 8 * std::sin(i * 0.1)});
    plot.Show(std::move(points), "Engine speed (rpm)", "Airflow (g/s)", "Left O2 BLM");
    QImage image(plot.size(), QImage::Format_RGB32);
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        plot.render(&image);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::nth_element(ms.begin(), ms.begin() + 10, ms.end());
    return ms[10];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    const double shortDrive = MedianRepaintMs(120);
    const double longDrive = MedianRepaintMs(2 * 3600);
    std::printf("%-44s %10.2f ms   16 ms aim (1000 px, 10 charts, 2 minutes in view)\n",
                "chart repaint, 2-minute drive", shortDrive);
    std::printf("%-44s %10.2f ms   %.2f ms for 2 minutes (2 hours in view, %d cycles)\n", "chart repaint, 2-hour drive",
                longDrive, shortDrive, static_cast<int>(2 * 3600 * 2.2));

    std::printf("%-44s %10.2f ms   16 ms aim (5 charts of 2 readings, 2 drives of 2 hours in view)\n",
                "chart repaint, two 2-hour drives compared", MedianRepaintMs(2 * 3600, true));

    const std::string twoHours = RecordedDrive(2 * 3600);
    const double opened = OpenAndPaintMs(twoHours, 2 * 3600);
    std::printf("%-44s %10.0f ms   300 ms aim (%d cycles from the archive to a painted chart)\n",
                "open a 2-hour session until painted", opened, static_cast<int>(2 * 3600 * 2.2));
    std::printf("%-44s %10.0f ms   200 ms aim (from the archive, two tables of 11 by 12 cells)\n",
                "cell table of a 2-hour session", CellTableMs(twoHours));
    std::printf("%-44s %10.0f ms   200 ms aim (from the archive, the correction and a tune's table applied)\n",
                "correction and applied table, 2-hour session", CorrectionAndAppliedMs(twoHours));
    std::printf("%-44s %10.2f ms   16 ms aim (%d points, 640 by 480)\n", "scatter repaint, 2-hour session",
                MedianScatterRepaintMs(2 * 3600), static_cast<int>(2 * 3600 * 2.2));
    std::filesystem::remove(twoHours);
    const std::string tenHours = RecordedDrive(10 * 3600);
    std::printf("%-44s %9ld KiB   the desktop's 150 MB aim for all it holds (%d cycles)\n",
                "a 10-hour session on the charts", DriveKiB(tenHours), static_cast<int>(10 * 3600 * 2.2));
    std::filesystem::remove(tenHours);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::remove(twoHours + suffix);
        std::filesystem::remove(tenHours + suffix);
    }
    return 0;
}
